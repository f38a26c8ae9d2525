#pragma once

void Point_Read();
