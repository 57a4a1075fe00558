/*
 * Turns typed or stored text into Modbus reads and writes that fit one frame, and replies into
 * rows to show. A poll comes from fromText(), which ends with problem(), so a stored line meets
 * the same limits as any other poll; pollRows() then checks a reply against that poll before
 * decoding it. planRawWrite() parses the values first, because only the parsed count of coils or
 * registers decides the range check, the function code and the layout of the data.
 */
#include "RegisterPoll.h"
#include <QCoreApplication>

#include "Bus.h" // the frame sizes

int maxReadQuantity(uint8_t function) {
    // Station, function, byte count, the data and the CRC.
    constexpr int kDataBytes = linkframe::kMaxReply - 5;
    // Bits travel eight to a byte and registers take two bytes each; the division drops an odd
    // byte left over.
    return function == kReadCoils || function == kReadDiscreteInputs ? kDataBytes * 8 : kDataBytes / 2;
}

// The 7 bytes ahead of the data are station 1, function 1, address 2, quantity 2 and byte count 1.
int maxWriteQuantity(bool coils) {
    // Station, function, address, quantity and byte count come before the data.
    constexpr int kDataBytes = linkframe::kMaxRequestBody - 7;
    return coils ? kDataBytes * 8 : kDataBytes / 2;
}

std::optional<int> parseRegisterAddress(const QString& text) {
    QString t = text.trimmed();
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        t = t.mid(2);
        base = 16;
    } else if (t.endsWith(u'h', Qt::CaseInsensitive)) {
        t.chop(1);
        base = 16;
    }
    bool ok = false;
    // toInt() would accept a sign, so signed text is refused here. Text left empty, as from "0x"
    // or "h" alone, also leaves ok false.
    const int value = t.isEmpty() || t.startsWith(u'+') || t.startsWith(u'-') ? -1 : t.toInt(&ok, base);
    if (!ok || value < 0 || value > 0xFFFF) return std::nullopt;
    return value;
}

QString RegisterPoll::problem() const {
    if (station < 1 || station > 247)
        return QCoreApplication::translate("RegisterPoll", "The station must be 1 to 247.");
    if (function < kReadCoils || function > kReadInputRegisters)
        return QCoreApplication::translate("RegisterPoll", "Choose function 01, 02, 03 or 04.");
    // The function has to be checked before this, since maxReadQuantity() counts every code that
    // is not a bit read as a register read.
    const int most = maxReadQuantity(function);
    if (quantity < 1 || quantity > most)
        return QCoreApplication::translate("RegisterPoll", "One read asks for 1 to %1 values.").arg(most);
    // The sum is one past the last address read: 65535 with quantity 1 gives 0x10000 and passes,
    // with quantity 2 it is refused.
    if (address < 0 || address + quantity > 0x10000)
        return QCoreApplication::translate("RegisterPoll", "The addresses must lie within 0 to 65535.");
    if (intervalMs < kMinRegisterPollMs)
        return QCoreApplication::translate("RegisterPoll", "The interval is at least %1 ms.")
            .arg(kMinRegisterPollMs);
    return {};
}

// Address and quantity arrive high byte first: 30 00 00 0A is address 0x3000, quantity 10. Bytes
// after the sixth are not looked at, so the CRC is not checked here.
bool RegisterPoll::isItsRequest(std::span<const uint8_t> request) const {
    return request.size() >= 6 && request[0] == station && request[1] == function &&
           ((request[2] << 8) | request[3]) == address && ((request[4] << 8) | request[5]) == quantity;
}

QString RegisterPoll::toText() const {
    return QStringLiteral("%1,%2,0x%3,%4,%5,%6,%7")
        .arg(station)
        .arg(function)
        .arg(address, 4, 16, QLatin1Char('0'))
        .arg(quantity)
        .arg(intervalMs)
        .arg(wordFormatName(format), wordOrderName(order));
}

std::optional<RegisterPoll> RegisterPoll::fromText(const QString& text) {
    const QStringList f = text.split(u',');
    if (f.size() != 7) return std::nullopt;
    RegisterPoll p;
    bool ok[5] = {};
    p.station = f[0].trimmed().toInt(&ok[0]);
    p.function = uint8_t(f[1].trimmed().toUShort(&ok[1]));
    const auto address = parseRegisterAddress(f[2]);
    ok[2] = address.has_value();
    // The 0 is only a filler; ok[2] rejects the line below.
    p.address = address.value_or(0);
    p.quantity = f[3].trimmed().toInt(&ok[3]);
    p.intervalMs = f[4].trimmed().toInt(&ok[4]);
    const auto format = wordFormatNamed(f[5]);
    const auto order = wordOrderNamed(f[6]);
    for (const bool good : ok)
        if (!good) return std::nullopt;
    if (!format || !order) return std::nullopt;
    p.format = *format;
    p.order = *order;
    if (!p.problem().isEmpty()) return std::nullopt;
    return p;
}

std::vector<PollRow> pollRows(const RegisterPoll& poll, std::span<const uint8_t> reply) {
    // Station, function, byte count, data, CRC: the byte count must be the one asked for.
    const int dataBytes = poll.readsBits() ? (poll.quantity + 7) / 8 : 2 * poll.quantity;
    // The size is tested first, so bytes 1 and 2 exist when they are read. Ten coils need (10 + 7)
    // / 8 = 2 data bytes and a reply of 7; ten registers need 20 and a reply of 25.
    if (reply.size() != size_t(dataBytes) + 5 || reply[1] != poll.function || reply[2] != dataBytes)
        return {};
    const auto data = reply.subspan(3, size_t(dataBytes));
    std::vector<PollRow> rows;
    if (poll.readsBits()) {
        // Coil 9 is bit 1 of the second data byte. Counting to quantity leaves out the padding
        // bits of the last byte.
        for (int i = 0; i < poll.quantity; ++i)
            rows.push_back({poll.address + i, QString::number((data[size_t(i) / 8] >> (i % 8)) & 1)});
        return rows;
    }
    std::vector<uint16_t> words(size_t(poll.quantity));
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint16_t((data[2 * i] << 8) | data[2 * i + 1]);
    const QStringList texts = formatWords(words, poll.format, poll.order);
    const int step = wordsPerValue(poll.format);
    // With a format of two words per value, a poll from 0x3000 has its third row at 0x3004.
    for (int i = 0; i < texts.size(); ++i)
        rows.push_back({poll.address + i * step, texts[i]});
    return rows;
}

namespace {

// The values as coils (one bit each, 0 or 1) or as the words of typed values; false, with the reason
// in *why, for the first that is refused.
bool parseRawValues(const QStringList& texts, bool coils, WordFormat format, WordOrder order,
                    std::vector<uint8_t>* bits, std::vector<uint16_t>* words, QString* why) {
    for (const QString& raw : texts) {
        const QString text = raw.trimmed();
        if (coils) {
            if (text != QLatin1String("0") && text != QLatin1String("1")) {
                *why = QStringLiteral("%1 is not 0 or 1").arg(text);
                return false;
            }
            bits->push_back(text == QLatin1String("1") ? 1 : 0);
            continue;
        }
        const auto w = parseWordValue(text, format, order, why);
        if (!w) return false;
        // One typed value can add several words, so words may end up longer than texts.
        words->insert(words->end(), w->begin(), w->end());
    }
    return true;
}

// Coils as function 15 carries them: eight to a byte, the first in the lowest bit.
std::vector<uint8_t> packedCoils(const std::vector<uint8_t>& bits) {
    std::vector<uint8_t> data((bits.size() + 7) / 8, 0);
    // Bits 1, 0, 1, 1 give 0x0D; unused high bits of the last byte stay 0.
    for (size_t i = 0; i < bits.size(); ++i)
        data[i / 8] |= static_cast<uint8_t>(bits[i] << (i % 8));
    return data;
}

} // namespace

std::optional<RawWrite> planRawWrite(int address, const QStringList& texts, bool coils, WordFormat format,
                                     WordOrder order, QString* why) {
    QString reason;
    // An empty text stands for the reason parseRawValues() left in reason. The caller may pass a
    // null why.
    auto refuse = [why, &reason](const QString& text) -> std::optional<RawWrite> {
        if (why) *why = text.isEmpty() ? reason : text;
        return std::nullopt;
    };
    if (texts.isEmpty()) return refuse(QStringLiteral("give at least one value"));
    if (address < 0 || address > 0xFFFF) return refuse(QStringLiteral("the address must be 0 to 65535"));
    std::vector<uint8_t> bits;
    std::vector<uint16_t> words;
    if (!parseRawValues(texts, coils, format, order, &bits, &words, &reason)) return refuse(QString());
    const int count = int(coils ? bits.size() : words.size());
    // A single value of two registers at address 65535 is refused here, although the address
    // itself is valid.
    if (address + count > 0x10000) return refuse(QStringLiteral("the values run past address 65535"));
    RawWrite out;
    out.address = uint16_t(address);
    out.quantity = uint16_t(count);
    // The count is of registers, not typed values: one value of two registers goes out as a
    // multiple write.
    if (count == 1) {
        out.function = coils ? kWriteSingleCoil : kWriteSingleRegister;
        // Modbus writes a single coil as 0xFF00 for on and 0 for off.
        out.value = coils ? (bits[0] ? 0xFF00 : 0) : words[0];
        return out;
    }
    if (count > maxWriteQuantity(coils))
        return refuse(QStringLiteral("one write carries at most %1 %2")
                          .arg(maxWriteQuantity(coils))
                          .arg(coils ? QStringLiteral("coils") : QStringLiteral("registers")));
    out.function = coils ? kWriteMultipleCoils : kWriteMultipleRegisters;
    if (coils) {
        out.data = packedCoils(bits);
    } else {
        for (const uint16_t w : words)
            out.data.insert(out.data.end(), {uint8_t(w >> 8), uint8_t(w & 0xFF)});
    }
    return out;
}
