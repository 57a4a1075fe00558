#pragma once
// Grid column widths as the settings file keeps them: four upper-case hex digits per column,
// column 0 first. A word below 2 or above 899, or a missing word, gives width 80.

#include <QString>
#include <vector>

QString gridWidthsToText(const std::vector<int>& widths);
// An empty or unreadable text keeps the designed widths.
std::vector<int> gridWidthsFromText(const QString& text, int columns, const std::vector<int>& designed);
