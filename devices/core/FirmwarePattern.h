#pragma once

#include <QString>

// Whether fileName (without a folder) is "<prefix>dd.dd.dd.dd.bin": the
// pattern "^%1(\d{2})(?:\.\d{2}){3}\%2$" with the model's prefix (taken
// literally) and ".bin", matched case-sensitively.
bool MatchesFirmwarePattern(const char* prefix, const QString& fileName);

// The same with the firmware prefix of the model with this registry index;
// false for an index without a model or without a prefix.
bool MatchesModelFirmwarePattern(int index, const QString& fileName);
