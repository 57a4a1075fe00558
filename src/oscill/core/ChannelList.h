#pragma once
// The channel list: named definitions of what an oscilloscope channel records (register
// address, scale, decimals, unit), kept in the JSON file Lst/OscillRec.dll.
//
// File shape: {"Devs":[{"name1":…,"unit1":…,"dot":"2","Addr":"28672","scale":"100","level":"2"}]}.
// Numbers are written as strings of digits and read as strings or numbers; "level" is written
// but never read (every loaded record has level 2).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct ChannelRecord {
    QString name1;      // shown in the grid, records are chosen by it
    QString unit1;      // unit shown in the grid
    uint8_t dot = 0;    // decimals of the register value
    uint16_t Addr = 0;  // register sampled
    uint16_t scale = 1; // curve value = sample / scale
    uint8_t level = 2;  // stored, no effect on the display

    // A scale of 0 would divide by zero: it is drawn and measured as 1.
    double curveScale() const { return scale == 0 ? 1.0 : double(scale); }
};

using ChannelList = std::vector<ChannelRecord>;

namespace channelfile {
// Appends the records of a channel file's text (with or without a byte-order mark) to list.
// On invalid JSON the records before the failure stay and *error says why.
bool parse(const QByteArray& text, ChannelList* list, QString* error);
QByteArray serialize(const ChannelList& list);
// Reads the file; failures are logged with the source "GetJSON".
bool load(const QString& path, ChannelList* list);
// Writes the file atomically (only when the list is not empty); failures are logged "SaveJSON".
bool save(const QString& path, const ChannelList& list);
} // namespace channelfile

// Position of the first record named name, or -1.
int findChannel(const ChannelList& list, const QString& name);
// The record at a stored index, or nullptr when the index lies outside the list.
const ChannelRecord* channelAt(const ChannelList& list, int index);
