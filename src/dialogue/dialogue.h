// The welcome screen and the file-name dialogue of an interactive run: the
// operator names the input file and accepts or replaces the proposed output
// names. The names are kept in DOS form (capitals, '\' between the parts);
// the file layer gives them their meaning on this host when it opens them.
#pragma once

// Shows the welcome screen and returns after one key.
void Intro();

// InOut > 0: input mode (input path and name, proposed outputs beside it);
// otherwise output mode (output path and name only). Leaves the answer to
// the confirmation in State.OutFilenameOK and a blank green-on-black screen.
void Get_Filenames(int InOut);

// Get_Filenames up to its key: the prompts answered, the names built and the
// proposal asked about, all still on the screen.
void Propose_Names(int InOut);
