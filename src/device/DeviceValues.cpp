// The value list of a device: look-ups, storing read values, read runs, formatting,
// function numbers and group keys.

#include "DeviceFamilies.h"
#include "DeviceGlobals.h"
#include "Frames.h"
#include "LinkWorld.h"
#include "TDeviceClass.h"

#include <algorithm>

namespace {

bool byAddress(const TValRec& x, const TValRec& y) {
    return x.a < y.a;
}

// Middle of low..high with halves rounded to even, as the search has always split.
int middle(int low, int high) {
    const int sum = low + high;
    const int half = sum / 2;
    if (sum % 2 == 0) return half;
    return half % 2 == 0 ? half : half + 1;
}

const double kScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};

QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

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
    const int value = int16_t(x);
    const int magnitude = value < 0 ? -value : value;
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    if (decimals == 0) return sign + QString::number(magnitude);
    return sign + fixed(magnitude / kScale[decimals], decimals);
}

// Formatting shared by getValStr and ValToStr; value32 is the 32-bit value for codes 50-54.
QString format(uint16_t x, uint8_t code, int32_t value32) {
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

QString twoDigits(int n) {
    return QString::asprintf("%.2d", n);
}

} // namespace

// ---- look-ups ----

uint16_t TDeviceClass::search(uint16_t addr, bool first) {
    const int n = int(vL.size());
    int low = 0;
    int high = n - 1;
    int mid = -1;
    while (low <= high) {
        mid = middle(low, high);
        const uint16_t at = vL[size_t(mid)].a;
        if (at == addr) {
            vInd = uint16_t(mid);
            return uint16_t(mid);
        }
        if (at < addr)
            low = mid + 1;
        else
            high = mid - 1;
    }
    if (!first || mid < 0) return kNotFound;
    if (vL[size_t(mid)].a < addr) ++mid;
    return mid < n ? uint16_t(mid) : kNotFound;
}

uint16_t TDeviceClass::getAddrInd(uint16_t addr) {
    if (vInd < vL.size() && vL[vInd].a == addr) return vInd;
    return search(addr, false);
}

uint16_t TDeviceClass::getAddrFirst(uint16_t addr) {
    if (vInd < vL.size() && vL[vInd].a == addr) return vInd;
    return search(addr, true);
}

uint16_t TDeviceClass::findVL(const QString& field, const QString& text) {
    QString TValRec::*member = nullptr;
    if (field == QLatin1String("FNo"))
        member = &TValRec::FNo;
    else if (field == QLatin1String("nam"))
        member = &TValRec::nam;
    else {
        AddMess(QStringLiteral("unknown field ") + field, QStringLiteral("find VList"), 0, 100);
        return kNotFound;
    }
    if (Ind < vL.size() && vL[Ind].*member == text) return Ind;
    for (size_t i = 0; i < vL.size(); ++i) {
        if (vL[i].*member == text) {
            Ind = uint16_t(i);
            return Ind;
        }
    }
    return kNotFound;
}

bool TDeviceClass::updateVL(uint16_t addr, uint16_t value, uint16_t stamp) {
    const uint16_t p = getAddrInd(addr);
    if (p != kNotFound) {
        vL[p].v = value;
        vL[p].s = stamp;
        if (p + 1u < vL.size()) vInd = uint16_t(p + 1);
        return false;
    }
    TValRec rec;
    rec.a = addr;
    rec.v = value;
    rec.s = stamp;
    rec.Pro = kProMonitor;
    // The list is sorted and holds no entry with this address: inserting at its place
    // keeps it sorted without a full re-sort.
    const auto at = std::lower_bound(vL.begin(), vL.end(), rec, byAddress);
    vL.insert(at, std::move(rec));
    return true;
}

uint16_t TDeviceClass::getvLVal(uint16_t addr) {
    const uint16_t p = getAddrInd(addr);
    if (p == kNotFound) return kNoValue;
    vInd = p + 1u < vL.size() ? uint16_t(p + 1) : 0;
    return vL[p].v;
}

bool TDeviceClass::deletVLByInd(uint16_t addr) {
    const uint16_t p = getAddrInd(addr);
    if (p == kNotFound) return false;
    vL.erase(vL.begin() + p);
    return true;
}

void TDeviceClass::sortVL() {
    std::stable_sort(vL.begin(), vL.end(), byAddress);
}

int TDeviceClass::deleteDuplicate() {
    sortVL();
    int removed = 0;
    for (size_t i = vL.size(); i-- > 1;) {
        TValRec& prev = vL[i - 1];
        TValRec& next = vL[i];
        if (prev.a != next.a) continue;
        size_t drop;
        if (prev.FNo == next.FNo) {
            drop = prev.v == kNoValue ? i - 1 : i;
        } else if (prev.FNo.isEmpty()) {
            next.v = prev.v;
            next.s = prev.s;
            drop = i - 1;
        } else {
            prev.v = next.v;
            prev.s = next.s;
            drop = i;
        }
        vL.erase(vL.begin() + long(drop));
        ++removed;
    }
    if (removed) vInd = 0;
    return removed;
}

int TDeviceClass::getSendLen(int maxLen, uint16_t addr) {
    const uint16_t p = getAddrInd(addr);
    if (p == kNotFound) return 0;
    Ind = p;
    int count = 0;
    size_t pos = p;
    while (pos < vL.size() && count < maxLen) {
        if (count > 0 && vL[pos].a > vL[pos - 1].a + 1) break;
        ++count;
        ++pos;
    }
    vInd = uint16_t(pos);
    return count;
}

// ---- formatting ----

QString TDeviceClass::getValStr(int pos, const QString& nullText, bool useDefault) const {
    if (pos < 0 || size_t(pos) >= vL.size()) return {};
    const TValRec& rec = vL[size_t(pos)];
    if (useDefault && rec.Pro > 15) return nullText;
    const uint16_t x = useDefault ? rec.def : rec.v;
    if (x == kNoValue) return nullText;
    int32_t value32 = x;
    if (rec.dot >= 50 && rec.dot <= 54) {
        // The next register holds the high word. Without a next entry the value is 16-bit;
        // with an unread high word the value is not known.
        const uint16_t high = size_t(pos) + 1 < vL.size() ? vL[size_t(pos) + 1].v : 0;
        if (high == kNoValue) return nullText;
        value32 = int32_t((uint32_t(high) << 16) | x);
    }
    return format(x, rec.dot, value32);
}

QString TDeviceClass::ValToStr(uint16_t value, uint8_t code) {
    if (value == kNoValue) return QStringLiteral("-.-");
    return format(value, code, value);
}

// ---- decoding replies ----

void TDeviceClass::RecePro(uint16_t addr) {
    RecePro(addr, linkWorld().RecBuf);
}

void TDeviceClass::RecePro(uint16_t addr, const uint8_t* recBuf) {
    ReceFrame(addr, recBuf, recBuf[linkbuf::kLastLen]);
}

void TDeviceClass::ReceFrame(uint16_t addr, const uint8_t* frame, int len) {
    const uint16_t now = linkWorld().counters.SecTick;
    LastReceive = now;
    if (len < 3) return;
    switch (frame[1]) {
    case 3: {
        const int byteCount = frame[2];
        if (len != byteCount + 5) {
            AddMess(BufToHexStr(frame, len), QString::asprintf("no find CMD Addr=%.4x", addr), 0, 30);
            return;
        }
        const uint8_t* data = frame + 3;
        // Registers already in the list are stored in place (the hint makes each next one a
        // single comparison); new ones are merged in once at the end rather than one by one.
        std::vector<TValRec> fresh;
        for (int k = 0; k < byteCount / 2; ++k) {
            const uint16_t a = uint16_t(addr + k);
            const uint16_t value = uint16_t((data[2 * k] << 8) | data[2 * k + 1]);
            if (getAddrInd(a) != kNotFound) {
                updateVL(a, value, now);
                continue;
            }
            TValRec rec;
            rec.a = a;
            rec.v = value;
            rec.s = now;
            rec.Pro = kProMonitor;
            fresh.push_back(std::move(rec));
        }
        if (!fresh.empty()) {
            std::sort(fresh.begin(), fresh.end(), byAddress); // the addresses may wrap past 0xFFFF
            const auto old = vL.size();
            vL.insert(vL.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
            std::inplace_merge(vL.begin(), vL.begin() + long(old), vL.end(), byAddress);
        }
        return;
    }
    case 6:
    case 16:
        return;
    default:
        AddMess(BufToHexStr(frame, len), DevName, 0, 30);
    }
}

// ---- function numbers and keys ----

QString TDeviceClass::GetFunNo(uint16_t addr) const {
    return GetFunNo(sType, addr);
}

QString TDeviceClass::GetFunNo(const QString& type, uint16_t addr) {
    const QString& p = deviceGlobals().FunPrefix;
    if (IsInFamily(type, family::kKPlus)) {
        if (addr >= 900) return {};
        return p + QString::number(addr / 100) + twoDigits(addr % 100);
    }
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
    return p + QStringLiteral("P.") + twoDigits(addr - 0xFE00);
}

uint16_t TDeviceClass::GetKeyIndex(const QString& key) const {
    return GetKeyIndex(sType, key);
}

uint16_t TDeviceClass::GetKeyIndex(const QString& type, const QString& key) {
    if (key.size() < 2) return kUnknownKey;
    const QChar c0 = key[0];
    const QChar c1 = key[1];
    if (IsInFamily(type, family::kDecimalKeys)) {
        if (c1 >= QLatin1Char('0') && c1 <= QLatin1Char('8')) return uint16_t((c1.unicode() - '0') * 100);
        return kUnknownKey;
    }
    const QString hexDigits = QStringLiteral("0123456789ABCDEF");
    if (IsInFamily(type, family::kWQ)) {
        const int high = hexDigits.indexOf(c0.toUpper());
        const int low = hexDigits.indexOf(c1.toUpper());
        return high >= 0 && low >= 0 ? uint16_t((high * 16 + low) * 256) : kUnknownKey;
    }
    const int digit = hexDigits.indexOf(c1);
    switch (c0.unicode()) {
    case 'C':
        // C0-C9, CA and CC name the groups from 0xA000 that GetFunNo names that way.
        if (digit >= 0 && digit != 0xB && digit <= 0xC) return uint16_t(0xA000 + digit * 0x100);
        return kUnknownKey;
    case 'F':
    case 'P':
        deviceGlobals().FunPrefix = QString(c0);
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
        if (digit >= 0 && digit <= 6) return uint16_t(0xA000 + digit * 0x100);
        return kUnknownKey;
    default:
        return kUnknownKey;
    }
}

QString TDeviceClass::IsUpdateParam(const QString& access) const {
    if (access == QStringLiteral("停止写"))
        return RunHz != 0 ? QStringLiteral("设备停止时才可以修改") : QString();
    if (access == QLatin1String("stopWrite"))
        return RunHz != 0 ? QStringLiteral("modify only when stopped") : QString();
    if (access == QStringLiteral("只读")) return QStringLiteral("监视参数，不能修改");
    if (access == QLatin1String("readOnly")) return QStringLiteral("cannot be modified");
    return {};
}
