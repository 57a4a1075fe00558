#pragma once
// The desktop labels file Lst/DisplayLab.dll: one JSON object whose "Devs" array holds one flat
// object per label, every value written as a string (numbers are accepted either way).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <vector>

constexpr uint32_t kStaticLabelTag = 0xFFFF;

struct DesktopLabel {
    QString text;                   // static: the caption; dynamic: the hint (unit + space + remark)
    uint32_t tag = kStaticLabelTag; // dynamic: station << 24 | code << 16 | address
    int left = 0;
    int top = 0;
    int color = 0; // Windows colour 0x00BBGGRR
    int size = 12;
    bool bold = false;

    bool isStatic() const { return tag == kStaticLabelTag; }
    uint8_t station() const { return static_cast<uint8_t>(tag >> 24); }
    uint8_t code() const { return static_cast<uint8_t>((tag >> 16) & 0xFF); }
    uint16_t address() const { return static_cast<uint16_t>(tag & 0xFFFF); }
};

// Most labels taken from the file: more would make start-up slow and painting overflow the
// stack. The rest are not loaded, logged, and kept in the file.
constexpr int kMaxDesktopLabels = 5000;

struct LabelsLoadResult {
    std::vector<DesktopLabel> labels; // the labels that could be read
    bool ok = true;                   // every element was read
    int failedIndex = -1;             // the first element that could not be read
    QString error;                    // why (the first one)
    // Elements not read (bad keys, beyond kMaxDesktopLabels), as they were: written back
    // unchanged after the labels.
    QJsonArray unread;
    int beyondCap = 0; // of those, how many only because of the cap
    // The root object's other keys, written back.
    QJsonObject otherKeys;
    // The content could not be parsed at all: the file must not be saved over.
    bool blocked = false;
};

LabelsLoadResult parseLabels(const QByteArray& data);
// Static labels first, then dynamic ones, each in list order (the caller passes them so), then
// the unread elements unchanged.
QByteArray serializeLabels(const std::vector<DesktopLabel>& labels, const QJsonArray& unread = {},
                           const QJsonObject& otherKeys = {});

// " V" for the hint "V bus voltage": the text before the first space, when that space stands at
// position 1 to 4; otherwise empty.
QString unitPart(const QString& hint);
