#pragma once
// The desktop labels file Lst/DisplayLab.dll: one JSON object whose "Devs" array holds one flat
// object per label, every value written as a string (numbers are accepted either way).

#include <QByteArray>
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

struct LabelsLoadResult {
    std::vector<DesktopLabel> labels; // the labels read before any error
    bool ok = true;
    int failedIndex = -1; // element being read when reading stopped
    QString error;
};

LabelsLoadResult parseLabels(const QByteArray& data);
// Static labels first, then dynamic ones, each in list order (the caller passes them so).
QByteArray serializeLabels(const std::vector<DesktopLabel>& labels);

// " V" for the hint "V bus voltage": the text before the first space, when that space stands at
// position 1 to 4; otherwise empty.
QString unitPart(const QString& hint);
