/*
 * Keeps the device's byte image and its cached station number in step: each setter here that
 * writes byte 0 also updates m_station.
 */
#include "Device.h"

#include "Frames.h"

Device::Device(const QString& deviceName, const QString& dataHex, QObject* parent)
    : QObject(parent), name(deviceName) {
    parseHexBytes(dataHex, image.data(), kDevDataSize);
    m_station = image[devdata::kStation];
    // An empty image reads 0 here, so a new device starts with 5000 and imageHex() already
    // contains it.
    if (imageWord(devdata::kMaxHz) < 9) setImageWord(devdata::kMaxHz, kDefaultMaxHz);
}

Device::~Device() = default;

void Device::setStation(uint8_t id) {
    m_station = id;
    image[devdata::kStation] = id;
}

uint8_t Device::imageByte(int h) const {
    return h >= 0 && h < kDevDataSize ? image[size_t(h)] : 0;
}

void Device::setImageByte(int h, uint8_t value) {
    if (h < 0 || h >= kDevDataSize) return;
    image[size_t(h)] = value;
    if (h == devdata::kStation) m_station = value;
}

uint16_t Device::imageWord(int h) const {
    // Both bytes must lie inside the image, so 58 is the last valid offset.
    if (h < 0 || h + 1 >= kDevDataSize) return 0;
    return uint16_t(image[size_t(h)] | (image[size_t(h) + 1] << 8));
}

void Device::setImageWord(int h, uint16_t value) {
    if (h < 0 || h + 1 >= kDevDataSize) return;
    image[size_t(h)] = uint8_t(value & 0xFF);
    image[size_t(h) + 1] = uint8_t(value >> 8);
    // Only the low byte is the station: 0x0105 gives 5.
    if (h == devdata::kStation) m_station = image[0];
}

QString Device::imageHex() const {
    return toHex(image.data(), kDevDataSize);
}
