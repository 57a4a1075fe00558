#pragma once
// The channel list: named definitions of what an oscilloscope channel records (register
// address, scale, decimals, unit), kept in the JSON file Lst/OscillRec.dll.
//
// File shape: {"Devs":[{"name1":…,"unit1":…,"dot":"2","Addr":"28672","scale":"100","level":"2"}]}.
// Numbers are written as strings of digits and read as strings or numbers; "level" is written
// but never read (every loaded record has level 2).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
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
// What loading did not take from the file, so that saving never loses it. The channels refer to
// records by position, so loading stops at the first record it cannot read: the records before
// it keep their positions, and that record and all after it are kept as they are and written
// back after the list.
struct Unread {
    QJsonArray records;       // from the first unreadable record on, untouched
    QJsonObject otherKeys;    // keys of the file's object besides "Devs"
    bool saveBlocked = false; // the file exists but is no channel file we can read: never saved over
    QString problem;          // why the file did not load completely; empty when it did
};

// Appends the records of a channel file's text (with or without a byte-order mark) to list.
// False when the file did not load completely: the records before the failure stay, *error says
// why and *unread (when given) keeps what was not read.
bool parse(const QByteArray& text, ChannelList* list, QString* error, Unread* unread = nullptr);
// The file's text: the list, then the records that were not read.
QByteArray serialize(const ChannelList& list, const Unread& unread = {});
// Reads the file; failures are logged with the source "GetJSON" and told in unread->problem
// (with the file's name).
bool load(const QString& path, ChannelList* list, Unread* unread = nullptr);
// Writes the file atomically (only when there is something to write); failures are logged
// "SaveJSON". Refused (logged, false) when the file could not be read at loading.
bool save(const QString& path, const ChannelList& list, const Unread& unread = {});
} // namespace channelfile

// Position of the first record named name, or -1.
int findChannel(const ChannelList& list, const QString& name);
// The record at a stored index, or nullptr when the index lies outside the list.
const ChannelRecord* channelAt(const ChannelList& list, int index);
