#pragma once
// The recording as comma-separated text for spreadsheets: time in milliseconds and each
// recorded channel in register units with its decimals, under a header line of names and units.

#include "ChannelList.h"
#include "ScopeRecording.h"

#include <QByteArray>
#include <QDateTime>
#include <array>

// channels: the record of each channel to export, nullptr for a channel left out.
QByteArray scopeCsv(const ScopeRecording& rec,
                    const std::array<const ChannelRecord*, scope::kChannels>& channels);
// "wave_yymmdd_hhmmss"-style proposal for a new file in Data/: prefix + "_yymmdd_hhmmss".
QString stampedName(const QString& prefix, const QDateTime& when);
