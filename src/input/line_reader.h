#pragma once

void Line_Read();
