/*
 * Keeps a device's settings as a fixed block of bytes, loaded from hex text and given back as hex
 * by DataHex(). The station number is held both in the block and in FDevID, and SetDevID() and
 * SetToByte() keep the two equal. Reads outside the block give 0 and writes there are ignored.
 */
#include "TDeviceClass.h"

#include "Frames.h"

TDeviceClass::TDeviceClass(const QString& name, const QString& dataHex, QObject* parent)
    : QObject(parent), DevName(name) {
    HexToBuf(dataHex, FData.data(), kDevDataSize);
    FDevID = FData[devdata::kStation];
    if (RightToWord(devdata::kMaxHz) < 9) SetDataWord(devdata::kMaxHz, kDefaultMaxHz);
}

TDeviceClass::~TDeviceClass() = default;

void TDeviceClass::SetDevID(uint8_t id) {
    FDevID = id;
    FData[devdata::kStation] = id;
}

uint8_t TDeviceClass::GetToByte(int h) const {
    return h >= 0 && h < kDevDataSize ? FData[size_t(h)] : 0;
}

void TDeviceClass::SetToByte(int h, uint8_t value) {
    if (h < 0 || h >= kDevDataSize) return;
    FData[size_t(h)] = value;
    if (h == devdata::kStation) FDevID = value;
}

uint16_t TDeviceClass::RightToWord(int h) const {
    if (h < 0 || h + 1 >= kDevDataSize) return 0;
    // Words are stored low byte first: bytes 88 13 read as 0x1388, which is 5000.
    return uint16_t(FData[size_t(h)] | (FData[size_t(h) + 1] << 8));
}

void TDeviceClass::SetDataWord(int h, uint16_t value) {
    if (h < 0 || h + 1 >= kDevDataSize) return;
    FData[size_t(h)] = uint8_t(value & 0xFF);
    FData[size_t(h) + 1] = uint8_t(value >> 8);
    if (h == devdata::kStation) FDevID = FData[0];
}

QString TDeviceClass::DataHex() const {
    return BufToHex(FData.data(), kDevDataSize);
}
