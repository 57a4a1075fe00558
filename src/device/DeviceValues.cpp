// The value list of a device: look-ups, storing read values, read runs, formatting,
// function numbers and group keys.

#include "Bus.h"
#include "Device.h"
#include "DeviceFamilies.h"
#include "Frames.h"
#include "Preferences.h"

#include <algorithm>
#include <cstddef>

namespace {

// The one ordering for sorting, inserting and merging. The binary search in search compares the
// same key, so a list ordered in any other way would make it miss entries.
bool byAddress(const RegisterValue& x, const RegisterValue& y) {
    return x.address < y.address;
}

// Middle of low..high with halves rounded to even, as the search has always split.
int middle(int low, int high) {
    // For 0..1 the half 0.5 becomes 0, and for 1..2 the half 1.5 becomes 2. An odd sum means low
    // is below high, so the result stays within the range even when 1 is added.
    const int sum = low + high;
    const int half = sum / 2;
    if (sum % 2 == 0) return half;
    return half % 2 == 0 ? half : half + 1;
}

// Indexed by the number of decimals, which has to be 0 to 4; the callers reduce their format code
// to that range first.
const double kScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};

QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// Writes the highest bit first and sets a space after each group of four counted from the right:
// 0x2A with 8 bits gives "0010 1010 ", the last space included. Counts above 16 produce leading
// zeros.
QString bits(uint16_t x, int count) {
    QString out;
    out.reserve(count + count / 4 + 1);
    for (int b = count - 1; b >= 0; --b) {
        out += (x >> b) & 1 ? QLatin1Char('1') : QLatin1Char('0');
        if (b % 4 == 0) out += QLatin1Char(' ');
    }
    return out;
}

QString signed16(uint16_t x, int decimals) {
    // The work is done in int, so that the magnitude of 0x8000, 32768, still fits. 0xFFFB with one
    // decimal gives "-0.5".
    const int value = int16_t(x);
    const int magnitude = value < 0 ? -value : value;
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    if (decimals == 0) return sign + QString::number(magnitude);
    return sign + fixed(magnitude / kScale[decimals], decimals);
}

// Formatting shared by valueText and formatValue; value32 is the 32-bit value for codes 50-54.
QString format(uint16_t x, uint8_t code, int32_t value32) {
    // The tests run upwards, so each upper limit also relies on the ones before it. Codes 1 to 4
    // are decimals, 5 to 19 a number of bits, 50 to 54 a 32-bit value with 0 to 4 decimals, 70 to
    // 89 hexadecimal and 90 to 94 signed. The value 1234 reads "12.34" with code 2 and "H.04D2"
    // with code 70.
    if (code == 0) return QString::number(x);
    if (code <= 4) return fixed(x / kScale[code], code);
    if (code <= 19) return bits(x, code);
    if (code <= 49) return QString::number(x);
    if (code == 50) return QString::number(value32);
    if (code <= 54) return fixed(value32 / kScale[code - 50], code - 50);
    if (code <= 69) return QStringLiteral("0.0");
    if (code <= 89)
        return QStringLiteral("H.") + QStringLiteral("%1").arg(x, 4, 16, QLatin1Char('0')).toUpper();
    if (code <= 94) return signed16(x, code - 90);
    return QStringLiteral("0.0");
}

// Pads but does not cut: 5 becomes "05", while 254 keeps its three digits.
QString twoDigits(int n) {
    return QString::asprintf("%.2d", n);
}

} // namespace

// ---- look-ups ----

uint16_t Device::search(uint16_t addr, bool first) {
    // Binary search, so values must be sorted by address. A hit also moves lookupStart to the
    // entry found; a miss leaves it alone.
    const int n = int(values.size());
    int low = 0;
    int high = n - 1;
    int mid = -1;
    while (low <= high) {
        mid = middle(low, high);
        const uint16_t at = values[size_t(mid)].address;
        if (at == addr) {
            lookupStart = uint16_t(mid);
            return uint16_t(mid);
        }
        if (at < addr)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // After a miss mid is the last entry probed, a direct neighbour of the gap. With addresses 10,
    // 20 and 30, looking for 25 ends at 30 and returns index 2; looking for 35 steps past the end
    // and finds nothing. An empty list leaves mid at -1.
    if (!first || mid < 0) return kNotFound;
    if (values[size_t(mid)].address < addr) ++mid;
    return mid < n ? uint16_t(mid) : kNotFound;
}

uint16_t Device::indexOfAddress(uint16_t addr) {
    // The hint is checked for range and address before use, so one made stale by an insertion or
    // removal costs a search but cannot give a wrong entry.
    if (lookupStart < values.size() && values[lookupStart].address == addr) return lookupStart;
    return search(addr, false);
}

uint16_t Device::firstIndexOfAddress(uint16_t addr) {
    if (lookupStart < values.size() && values[lookupStart].address == addr) return lookupStart;
    return search(addr, true);
}

uint16_t Device::findValue(const QString& field, const QString& text) {
    QString RegisterValue::*member = nullptr;
    if (field == QLatin1String("FNo"))
        member = &RegisterValue::functionNumber;
    else if (field == QLatin1String("nam"))
        member = &RegisterValue::name;
    else {
        logMessage(QStringLiteral("unknown field ") + field, QStringLiteral("find VList"), 0, 100);
        return kNotFound;
    }
    // The current entry is tried before the walk, so among several entries with the same text the
    // selected one is kept. The walk is linear because the list is ordered by address, not by
    // text.
    if (currentIndex < values.size() && values[currentIndex].*member == text) return currentIndex;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].*member == text) {
            currentIndex = uint16_t(i);
            return currentIndex;
        }
    }
    return kNotFound;
}

bool Device::storeValue(uint16_t addr, uint16_t value, uint16_t stamp) {
    const uint16_t p = indexOfAddress(addr);
    if (p != kNotFound) {
        values[p].raw = value;
        values[p].stamp = stamp;
        // Replies carry ascending addresses, so the next call will probably want the next entry:
        // after a hit at index 4 the hint is 5. The return value is true only when an entry was
        // inserted, which shifts the indexes behind it.
        if (p + 1u < values.size()) lookupStart = uint16_t(p + 1);
        return false;
    }
    RegisterValue rec;
    rec.address = addr;
    rec.raw = value;
    rec.stamp = stamp;
    rec.writeProperty = kProMonitor;
    // The list is sorted and holds no entry with this address: inserting at its place
    // keeps it sorted without a full re-sort.
    const auto at = std::lower_bound(values.begin(), values.end(), rec, byAddress);
    values.insert(at, std::move(rec));
    return true;
}

uint16_t Device::valueOf(uint16_t addr) {
    const uint16_t p = indexOfAddress(addr);
    if (p == kNotFound) return kNoValue;
    // Moves the hint on as storeValue does, but wraps to 0 after the last entry, which suits a
    // reader that starts over. The result kNoValue covers both an address not listed and one not
    // read yet.
    lookupStart = p + 1u < values.size() ? uint16_t(p + 1) : 0;
    return values[p].raw;
}

bool Device::removeValue(uint16_t addr) {
    const uint16_t p = indexOfAddress(addr);
    if (p == kNotFound) return false;
    values.erase(values.begin() + p);
    return true;
}

void Device::sortValues() {
    // The stable sort keeps entries of equal address in their earlier order, which decides what
    // mergeDuplicates sees as prev and next.
    std::stable_sort(values.begin(), values.end(), byAddress);
}

int Device::mergeDuplicates() {
    sortValues();
    int removed = 0;
    // Walks backwards so that erasing does not disturb the indexes still to come. The survivor
    // always ends up at i - 1 and is compared with its predecessor next, so three equal addresses
    // shrink to one. Lists with fewer than two entries skip the loop.
    for (size_t i = values.size(); i-- > 1;) {
        RegisterValue& prev = values[i - 1];
        RegisterValue& next = values[i];
        if (prev.address != next.address) continue;
        size_t drop;
        // With equal function numbers the earlier entry stays unless it is unread. Otherwise an
        // entry with a function number survives and takes over the other's value and stamp: an
        // unnumbered 500 in front of a numbered entry leaves the numbered one holding 500.
        if (prev.functionNumber == next.functionNumber) {
            drop = prev.raw == kNoValue ? i - 1 : i;
        } else if (prev.functionNumber.isEmpty()) {
            next.raw = prev.raw;
            next.stamp = prev.stamp;
            drop = i - 1;
        } else {
            prev.raw = next.raw;
            prev.stamp = next.stamp;
            drop = i;
        }
        values.erase(values.begin() + long(drop));
        ++removed;
    }
    if (removed) lookupStart = 0;
    return removed;
}

int Device::readRunLength(int maxLen, uint16_t addr) {
    const uint16_t p = indexOfAddress(addr);
    if (p == kNotFound) return 0;
    currentIndex = p;
    int count = 0;
    size_t pos = p;
    while (pos < values.size() && count < maxLen) {
        // The run ends at the first gap: for 100, 101, 102 and 110 a start at 100 gives 3. The sum
        // is computed in int, so it does not wrap at 0xFFFF.
        if (count > 0 && values[pos].address > values[pos - 1].address + 1) break;
        ++count;
        ++pos;
    }
    // The hint may now equal the list's size, which the look-ups allow for with their range check.
    // currentIndex stays at the start of the run.
    lookupStart = uint16_t(pos);
    return count;
}

// ---- formatting ----

QString Device::valueText(int pos, const QString& nullText, bool useDefault) const {
    // A position outside the list gives an empty text, not nullText, which stands for an entry
    // without a known value.
    if (pos < 0 || size_t(pos) >= values.size()) return {};
    const RegisterValue& rec = values[size_t(pos)];
    if (useDefault && rec.writeProperty > 15) return nullText;
    const uint16_t x = useDefault ? rec.defaultRaw : rec.raw;
    if (x == kNoValue) return nullText;
    int32_t value32 = x;
    if (rec.formatCode >= 50 && rec.formatCode <= 54) {
        // The next register holds the high word. Without a next entry the value is 16-bit;
        // with an unread high word the value is not known. A default takes both words from the
        // database records, never the drive's current high word.
        const bool hasHigh = size_t(pos) + 1 < values.size();
        const uint16_t high = !hasHigh     ? 0
                              : useDefault ? values[size_t(pos) + 1].defaultRaw
                                           : values[size_t(pos) + 1].raw;
        if (high == kNoValue) return nullText;
        // The shift is done unsigned so that a high word with its top bit set does not overflow.
        // High word 1 and low word 0x86A0 make 100000, shown as "10000.0" with code 51.
        value32 = int32_t((uint32_t(high) << 16) | x);
    }
    return format(x, rec.formatCode, value32);
}

QString Device::formatValue(uint16_t value, uint8_t code) {
    if (value == kNoValue) return QStringLiteral("-.-");
    // There is no neighbouring register here, so the 32-bit codes format the 16-bit value alone:
    // 250 with code 51 gives "25.0".
    return format(value, code, value);
}

void Device::forgetReadValues() {
    // The entries themselves stay, with their names, formats and defaults; just the values read
    // are dropped. awaitingFreshReply then holds until decodeReply sees the next reply.
    for (RegisterValue& v : values)
        v.raw = kNoValue;
    fault = 0;
    state = kStateOffline;
    runningValue = 0;
    awaitingFreshReply = true;
}

// ---- decoding replies ----

void Device::decodeReply(uint16_t addr, const uint8_t* frame, int len) {
    const uint16_t now = m_bus ? m_bus->counters.secondsTick : 0;
    // Noted before any check of the content, so even a short or unexpected frame counts as a sign
    // that the drive answered.
    lastReplyTick = now;
    awaitingFreshReply = false;
    // The function code and the byte count below are read from frame[1] and frame[2], which need
    // three bytes.
    if (len < 3) return;
    switch (frame[1]) {
    case 3: {
        const int byteCount = frame[2];
        // The five extra bytes are station, function code, byte count and the two of the checksum:
        // a reply with two registers has a byte count of 4 and a length of 9.
        if (len != byteCount + 5) {
            logMessage(toLoggedHex(frame, len), QString::asprintf("no find CMD Addr=%.4x", addr), 0, 30);
            return;
        }
        const uint8_t* data = frame + 3;
        // Registers already in the list are stored in place (the hint makes each next one a
        // single comparison); new ones are merged in once at the end rather than one by one.
        std::vector<RegisterValue> fresh;
        for (int k = 0; k < byteCount / 2; ++k) {
            const uint16_t a = uint16_t(addr + k);
            const uint8_t* word = data + 2 * static_cast<std::ptrdiff_t>(k);
            // Modbus sends the high byte first: 0x01 0xF4 is 500.
            const uint16_t value = uint16_t((word[0] << 8) | word[1]);
            if (indexOfAddress(a) != kNotFound) {
                storeValue(a, value, now);
                continue;
            }
            RegisterValue rec;
            rec.address = a;
            rec.raw = value;
            rec.stamp = now;
            rec.writeProperty = kProMonitor;
            fresh.push_back(std::move(rec));
        }
        if (!fresh.empty()) {
            std::sort(fresh.begin(), fresh.end(), byAddress); // the addresses may wrap past 0xFFFF
            // The old size is kept as a number because the insertion may invalidate iterators; it
            // marks the border between the two sorted halves that inplace_merge needs.
            const auto old = values.size();
            values.insert(values.end(), std::make_move_iterator(fresh.begin()),
                          std::make_move_iterator(fresh.end()));
            std::inplace_merge(values.begin(), values.begin() + long(old), values.end(), byAddress);
        }
        return;
    }
    case kWriteSingleRegister:
    case kWriteMultipleRegisters:
    // A register window's reads and writes of coils, inputs and input registers: the drive
    // answered, but none of it is a holding register the device keeps.
    case kReadCoils:
    case kReadDiscreteInputs:
    case kReadInputRegisters:
    case kWriteSingleCoil:
    case kWriteMultipleCoils:
        return;
    // Exception replies also end here, since Modbus sets the top bit of their function code: a
    // refused read comes back as 0x83.
    default:
        logMessage(toLoggedHex(frame, len), name, 0, 30);
    }
}

// ---- function numbers and keys ----

QString Device::functionNumber(uint16_t addr) const {
    return functionNumber(typeCode, addr);
}

QString Device::functionNumber(const QString& type, uint16_t addr) {
    const QString& p = preferences().functionPrefix;
    // These types use decimal addresses, group times 100 plus index: with prefix P, 305 becomes
    // "P305".
    if (isInFamily(type, family::kKPlus)) {
        if (addr >= 900) return {};
        return p + QString::number(addr / 100) + twoDigits(addr % 100);
    }
    // From here on the high byte is the group and the low byte the index, written in decimal:
    // 0xA30C gives "C3.12" and 0xF10A gives "P1.10". The limits are tested in ascending order, so
    // they must stay sorted.
    if (addr <= 0x1FFE) return p + QStringLiteral("P.") + twoDigits(int(addr) - 0x1F00);
    if (addr <= 0x70FF) return QStringLiteral("D0.") + twoDigits(int(addr) - 0x7000);
    if (addr <= 0x71FF) return QStringLiteral("D1.") + twoDigits(addr - 0x7100);
    if (addr < 0xA000) return {};
    if (addr <= 0xA9FF)
        return QStringLiteral("C") + QString::number((addr >> 8) & 0xF) + QLatin1Char('.') +
               twoDigits(addr & 0xFF);
    if (addr <= 0xABFF) return QStringLiteral("CA.") + twoDigits(addr - 0xAA00);
    if (addr <= 0xACFE) return QStringLiteral("CC.") + twoDigits(addr - 0xAC00);
    if (addr <= 0xEFFF) return {};
    if (addr <= 0xFCFF)
        return p + QString::number((addr >> 8) & 0xF, 16).toUpper() + QLatin1Char('.') +
               twoDigits(addr & 0xFF);
    if (addr <= 0xFDFF) return p + QStringLiteral("D.") + twoDigits(addr - 0xFD00);
    // 0xFE03 gives the same text as 0x1F03, "PP.03" with prefix P, so the text does not identify
    // the address; groupBaseAddress answers 0x1F00 for the key PP.
    return p + QStringLiteral("P.") + twoDigits(addr - 0xFE00);
}

uint16_t Device::groupBaseAddress(const QString& key) const {
    return groupBaseAddress(typeCode, key);
}

namespace {

// The value of an upper-case hexadecimal digit, or -1.
qsizetype hexDigit(QChar c) {
    // Lower-case letters give -1, so wqGroupBase converts its characters first, while
    // letterGroupBase takes the digit as it stands.
    return QStringLiteral("0123456789ABCDEF").indexOf(c);
}

// The decimal families name a group by its second character, 0 to 8, groups 100 apart.
uint16_t decimalGroupBase(QChar c1) {
    if (c1 >= QLatin1Char('0') && c1 <= QLatin1Char('8')) return uint16_t((c1.unicode() - '0') * 100);
    return kUnknownKey;
}

// WQ20E names a group by two hexadecimal digits, its address divided by 256.
uint16_t wqGroupBase(QChar c0, QChar c1) {
    const qsizetype high = hexDigit(c0.toUpper());
    const qsizetype low = hexDigit(c1.toUpper());
    // The key A1 gives 161 * 256, which is 0xA100; the largest key, FF, still fits 16 bits.
    return high >= 0 && low >= 0 ? uint16_t((high * 16 + low) * 256) : kUnknownKey;
}

// The other drives name a group by a letter for its kind and a hexadecimal digit.
uint16_t letterGroupBase(QChar c0, QChar c1) {
    const qsizetype digit = hexDigit(c1);
    switch (c0.unicode()) {
    case 'C':
        // C0-C9, CA and CC name the groups from 0xA000 that functionNumber names that way.
        if (digit >= 0 && digit != 0xB && digit <= 0xC) return uint16_t(0xA000 + digit * 0x100);
        return kUnknownKey;
    case 'F':
    case 'P':
        // Looking up a key has a side effect: after F3 function numbers start with F for every
        // device. The prefix is set before the digit is checked, so it changes for an unknown
        // group as well.
        preferences().functionPrefix = QString(c0);
        if (digit >= 0 && digit <= 0xE) return uint16_t(0xF000 + digit * 0x100);
        if (c1 == QLatin1Char('P')) return 0x1F00;
        return kUnknownKey;
    case 'B':
        return c1 == QLatin1Char('0') ? 0x700E : kUnknownKey;
    case 'D':
        if (c1 == QLatin1Char('0')) return 0x7000;
        if (c1 == QLatin1Char('1')) return 0x7100;
        return kUnknownKey;
    case 'L':
        // L0 to L6 share their addresses with C0 to C6: both L3 and C3 give 0xA300, which
        // functionNumber names with C.
        if (digit >= 0 && digit <= 6) return uint16_t(0xA000 + digit * 0x100);
        return kUnknownKey;
    default:
        return kUnknownKey;
    }
}

} // namespace

uint16_t Device::groupBaseAddress(const QString& type, const QString& key) {
    // The helpers read the first two characters, so shorter keys must stop here. Further
    // characters are ignored: for a letter-keyed drive "P3.05" gives the base of group P3, 0xF300.
    if (key.size() < 2) return kUnknownKey;
    if (isInFamily(type, family::kDecimalKeys)) return decimalGroupBase(key[1]);
    if (isInFamily(type, family::kWQ)) return wqGroupBase(key[0], key[1]);
    return letterGroupBase(key[0], key[1]);
}

// An empty result means that nothing here blocks the write, which includes unknown access texts.
// The reason comes in the language of the access text, and the stop-only rule depends on the last
// known runningValue, which forgetReadValues sets to 0.
QString Device::writeBlockedReason(const QString& access) const {
    if (access == QStringLiteral("停止写"))
        return runningValue != 0 ? QStringLiteral("设备停止时才可以修改") : QString();
    if (access == QLatin1String("stopWrite"))
        return runningValue != 0 ? QStringLiteral("modify only when stopped") : QString();
    if (access == QStringLiteral("只读")) return QStringLiteral("监视参数，不能修改");
    if (access == QLatin1String("readOnly")) return QStringLiteral("cannot be modified");
    return {};
}
