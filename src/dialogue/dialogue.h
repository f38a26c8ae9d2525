// The welcome screen and the file-name dialogue of an interactive run.
#pragma once

void Intro();
void Get_Filenames(int InOut);
