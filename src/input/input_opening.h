// Opening the input and telling its kind; the END look-ahead of both readers.
#pragma once

void Open_In_File();
