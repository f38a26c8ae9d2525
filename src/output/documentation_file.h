#pragma once

void Make_DVC();
