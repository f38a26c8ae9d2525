#include "dialogue/dialogue.h"

void Intro() {}
void Get_Filenames(int) {}
