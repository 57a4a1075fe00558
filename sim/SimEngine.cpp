/*
 * Turns timed bytes from a master into the Modbus RTU replies of the drives on one simulated bus.
 * receive() collects bytes in buf_ and extract() cuts off requests whose header tells their
 * length; other requests end with a silence of gapUs(), noticed by poll() or by the next
 * receive(). Either way process() gets the frame, answer() runs it against the addressed drive,
 * and shape() adds faults and line timing. Callers pass nowUs on one time scale that never runs
 * backwards, and call poll() at deadline() so that a request ended by silence is answered without
 * waiting for more bytes.
 */
#include "SimEngine.h"

#include "Frames.h"

#include <algorithm>

namespace {

// Four bytes is the shortest possible frame: station, function and two CRC bytes. The length test
// also keeps n - 2 from wrapping below zero.
bool crcOk(const uint8_t* f, size_t n) {
    if (n < 4) return false;
    const uint16_t crc = modbusCrc(f, n - 2);
    return f[n - 2] == (crc & 0xFF) && f[n - 1] == (crc >> 8);
}

uint16_t word(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Reads 2 * count bytes without a check of its own; both callers first compare the byte count in
// the frame with its real length.
std::vector<uint16_t> wordsAt(const uint8_t* p, size_t count) {
    std::vector<uint16_t> values;
    for (size_t i = 0; i < count; ++i)
        values.push_back(word(p + 2 * i));
    return values;
}

// Five bytes with the CRC. The top bit of the function code marks the refusal, so a refused 0x03
// comes back as 0x83.
std::vector<uint8_t> exceptionReply(uint8_t station, uint8_t func, uint8_t code) {
    std::vector<uint8_t> r{station, static_cast<uint8_t>(func | 0x80), code};
    simAppendCrc(r);
    return r;
}

// Length of the frame that starts the buffer, when its function code tells it; 0 = unknown yet.
size_t expectedLength(const std::vector<uint8_t>& b) {
    if (b.size() < 2) return 0;
    switch (b[1]) {
    case 0x03:
    case 0x06:
        // Station, function, two 16-bit fields and the CRC: 1 + 1 + 4 + 2.
        return 8;
    case 0x10:
        // Seven bytes up to and including the byte count, the data, then two CRC bytes. Writing
        // two registers has b[6] = 4 and so needs 13 bytes. Until the count byte has arrived the
        // length stays unknown.
        return b.size() >= 7 ? 9u + b[6] : 0;
    default:
        return 0; // other functions end with the silence after them
    }
}

} // namespace

void simAppendCrc(std::vector<uint8_t>& frame) {
    const uint16_t crc = modbusCrc(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

SimEngine::SimEngine(SimLineConfig line, SimFaultConfig faults, uint32_t seed)
    : line_(line), faults_(faults), rng_(seed) {}

// A second call for the same station destroys the earlier drive, so references to it become
// invalid. Adding other stations leaves existing references valid, because the map holds pointers.
SimDrive& SimEngine::addDrive(uint8_t station, const QString& type, SimParamMap params) {
    auto& slot = drives_[station];
    slot = std::make_unique<SimDrive>(station, type, std::move(params));
    return *slot;
}

SimDrive* SimEngine::drive(uint8_t station) {
    const auto it = drives_.find(station);
    return it == drives_.end() ? nullptr : it->second.get();
}

std::vector<uint8_t> SimEngine::stations() const {
    std::vector<uint8_t> s;
    for (const auto& [st, d] : drives_)
        s.push_back(st);
    return s;
}

// Probabilities of 0 or less and of 1 or more are settled without drawing a number, so a fault
// that is switched off does not shift the random sequence of the others for a given seed.
bool SimEngine::chance(double p) {
    if (p <= 0) return false;
    if (p >= 1) return true;
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < p;
}

void SimEngine::log(int64_t us, const char* what, const uint8_t* data, size_t n, const QString& note) {
    if (!onTraffic) return;
    QString line = QString::fromLatin1(what);
    for (size_t i = 0; i < n; ++i)
        line += QStringLiteral(" %1").arg(data[i], 2, 16, QLatin1Char('0')).toUpper();
    if (!note.isEmpty()) line += QStringLiteral("  (") + note + QLatin1Char(')');
    onTraffic(us, line);
}

// The result can hold replies to several requests: first one ended by the silence before these
// bytes, then those completed by them.
std::vector<SimEmission> SimEngine::receive(const uint8_t* data, size_t n, int64_t nowUs) {
    std::vector<SimEmission> out;
    if (!buf_.empty() || junk_) {
        // The old bytes must be closed off before the new ones are appended, or two frames
        // separated by silence would be joined into one.
        if (nowUs - lastByteUs_ >= line_.gapUs()) out = poll(nowUs);
    }
    if (n == 0) return out;
    if (buf_.empty() && !junk_) firstByteUs_ = nowUs;
    // Moves on for unusable bytes too, so the silence that ends a bad burst is counted from its
    // last byte.
    lastByteUs_ = nowUs;
    if (junk_) {
        log(nowUs, "IGNORE", data, n, QStringLiteral("rest of a bad frame"));
        return out;
    }
    buf_.insert(buf_.end(), data, data + n);
    auto more = extract(nowUs);
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return out;
}

// Takes complete requests off the front of buf_, so two 8-byte reads that arrive together both get
// a reply. A bad CRC or an oversized buffer discards everything and sets junk_, since the next
// frame's start can no longer be told before a silence.
std::vector<SimEmission> SimEngine::extract(int64_t nowUs) {
    std::vector<SimEmission> out;
    while (!buf_.empty()) {
        if (buf_.size() > kMaxFrame) {
            log(nowUs, "IGNORE", buf_.data(), buf_.size(), QStringLiteral("longer than a frame"));
            ++stats_.ignored;
            buf_.clear();
            junk_ = true;
            break;
        }
        const size_t need = expectedLength(buf_);
        // The bytes stay in buf_ for the next receive() or for poll(). This is also the way out
        // for functions whose length is unknown.
        if (need == 0 || buf_.size() < need) break;
        if (!crcOk(buf_.data(), need)) {
            // A real slave sees one long frame with a wrong CRC and keeps quiet.
            log(nowUs, "IGNORE", buf_.data(), buf_.size(), QStringLiteral("CRC"));
            ++stats_.ignored;
            buf_.clear();
            junk_ = true;
            break;
        }
        std::vector<uint8_t> frame(buf_.begin(), buf_.begin() + static_cast<long>(need));
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<long>(need));
        auto r = process(frame.data(), frame.size(), nowUs);
        out.insert(out.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
        // Bytes left over belong to the next request, whose wire time in shape() is counted from
        // here. It has to follow process(), which still needs the start of the current request.
        firstByteUs_ = nowUs;
    }
    return out;
}

// Does nothing before the gap has passed, so calling it early is harmless. Afterwards buf_ and
// junk_ are both reset, and the next byte starts a new frame.
std::vector<SimEmission> SimEngine::poll(int64_t nowUs) {
    if (buf_.empty() && !junk_) return {};
    if (nowUs - lastByteUs_ < line_.gapUs()) return {};
    std::vector<uint8_t> frame;
    frame.swap(buf_);
    const bool junk = junk_;
    junk_ = false;
    // The bad burst was already counted and logged when junk_ was set, so its end is silent.
    if (junk || frame.empty()) return {};
    if (!crcOk(frame.data(), frame.size())) {
        log(nowUs, "IGNORE", frame.data(), frame.size(), QStringLiteral("incomplete or bad CRC"));
        ++stats_.ignored;
        return {};
    }
    return process(frame.data(), frame.size(), nowUs);
}

// Empty while no bytes are pending. It moves later with each further byte, so a caller has to ask
// again after receive().
std::optional<int64_t> SimEngine::deadline() const {
    if (buf_.empty() && !junk_) return std::nullopt;
    return lastByteUs_ + line_.gapUs();
}

std::vector<SimEmission> SimEngine::process(const uint8_t* frame, size_t n, int64_t nowUs) {
    log(nowUs, "RX", frame, n);
    ++stats_.frames;
    auto reply = answer(frame, n, nowUs);
    if (reply.empty()) return {};
    return shape(std::move(reply), n, nowUs);
}

// Can be called directly with a frame, so it checks length and CRC itself even though process()
// passes checked ones.
std::vector<uint8_t> SimEngine::answer(const uint8_t* f, size_t n, int64_t nowUs) {
    if (n < 4 || !crcOk(f, n)) {
        ++stats_.ignored;
        return {};
    }
    // All drives are brought to the same time before the request acts, including those not
    // addressed, so a read or write meets the state at nowUs.
    for (auto& [st, d] : drives_)
        d->advanceTo(nowUs);
    const uint8_t station = f[0];
    const uint8_t func = f[1];
    const size_t body = n - 2; // without the CRC

    if (station == 0) {
        executeBroadcast(f, body);
        return {};
    }
    SimDrive* d = drive(station);
    if (!d) {
        ++stats_.ignored;
        return {};
    }
    switch (func) {
    case 0x01:
    case 0x02:
        return answerReadBits(*d, f, body);
    case 0x03:
    case 0x04: // input registers: the same registers, as many drives answer
        return answerRead(*d, f, body);
    case 0x05:
    case 0x0F:
        return answerWriteCoils(f, body);
    case 0x06:
        return answerWriteSingle(*d, f, n);
    case 0x10:
        return answerWriteMultiple(*d, f, body);
    default:
        return refuse(station, func, simex::kIllegalFunction);
    }
}

// Function 0x01 reads the coils stored for the station, 0x02 the state word. The quantity is
// checked before the address, so a count of 3000 gives an illegal value even though it would also
// exceed the 64 bits.
std::vector<uint8_t> SimEngine::answerReadBits(SimDrive& d, const uint8_t* f, size_t body) {
    const uint8_t station = f[0], func = f[1];
    if (body != 6) return refuse(station, func, simex::kIllegalValue);
    const uint16_t addr = word(f + 2), count = word(f + 4);
    constexpr size_t kBits = 64;
    if (count < 1 || count > 2000) return refuse(station, func, simex::kIllegalValue);
    // The sum is formed wider than 16 bits: 65530 + 10 is 65540 and refused, where a 16-bit sum
    // would wrap to 4 and pass.
    if (size_t(addr) + count > kBits) return refuse(station, func, simex::kIllegalAddress);
    std::bitset<kBits> bits = coils_[station];
    if (func == 0x02) {
        std::vector<uint16_t> state;
        // If the drive refuses the read, the bits are reported as 0 instead of an exception. The
        // word fills bits 0 to 15; 16 to 63 read as 0.
        bits = d.read(0x3000, 1, state) == 0 && !state.empty() ? std::bitset<kBits>(state[0])
                                                               : std::bitset<kBits>();
    }
    // Bits are packed lowest first into whole bytes. Ten bits need (10 + 7) / 8 = 2 bytes, and the
    // six unused high bits of the second stay 0.
    std::vector<uint8_t> r{station, func, static_cast<uint8_t>((count + 7) / 8)};
    r.resize(3 + r[2], 0);
    for (size_t i = 0; i < count; ++i)
        if (bits[addr + i]) r[3 + i / 8] |= static_cast<uint8_t>(1U << (i % 8));
    simAppendCrc(r);
    return r;
}

std::vector<uint8_t> SimEngine::answerWriteCoils(const uint8_t* f, size_t body) {
    const uint8_t station = f[0], func = f[1];
    constexpr size_t kBits = 64;
    const uint16_t addr = word(f + 2);
    std::bitset<kBits>& coils = coils_[station];
    if (func == 0x05) {
        const uint16_t value = word(f + 4);
        if (body != 6 || (value != 0xFF00 && value != 0)) return refuse(station, func, simex::kIllegalValue);
        if (addr >= kBits) return refuse(station, func, simex::kIllegalAddress);
        // 0xFF00 switches the coil on and 0 switches it off; other values were refused above.
        coils[addr] = value == 0xFF00;
    } else {
        const uint16_t count = body >= 7 ? word(f + 4) : 0;
        if (count < 1 || count > 1968 || body != 7u + f[6] || f[6] != (count + 7) / 8)
            return refuse(station, func, simex::kIllegalValue);
        if (size_t(addr) + count > kBits) return refuse(station, func, simex::kIllegalAddress);
        for (size_t i = 0; i < count; ++i)
            coils[addr + i] = ((f[7 + i / 8] >> (i % 8)) & 1) != 0;
    }
    std::vector<uint8_t> r(f, f + 6); // the echo: station, function, address, value or quantity
    simAppendCrc(r);
    return r;
}

// Every drive executes a broadcast write; nobody answers, not even with an exception.
void SimEngine::executeBroadcast(const uint8_t* f, size_t body) {
    // Only 0x06 and 0x10 have an effect here. Results of the writes are dropped, so one drive
    // refusing a value does not stop the others.
    const uint8_t func = f[1];
    if (func == 0x06 && body == 6) {
        for (auto& [st, d] : drives_)
            d->writeSingle(word(f + 2), word(f + 4));
    } else if (func == 0x10 && body >= 7 && body == 7u + f[6] && f[6] == 2 * word(f + 4)) {
        const std::vector<uint16_t> values = wordsAt(f + 7, word(f + 4));
        for (auto& [st, d] : drives_)
            d->writeMultiple(word(f + 2), values);
    }
}

std::vector<uint8_t> SimEngine::refuse(uint8_t station, uint8_t func, uint8_t code) {
    ++stats_.exceptions;
    return exceptionReply(station, func, code);
}

std::vector<uint8_t> SimEngine::answerRead(SimDrive& d, const uint8_t* f, size_t body) {
    const uint8_t station = f[0], func = f[1];
    if (body != 6) return refuse(station, func, simex::kIllegalValue);
    const uint16_t addr = word(f + 2), count = word(f + 4);
    if (count < 1 || count > 125) return refuse(station, func, simex::kIllegalValue);
    std::vector<uint16_t> values;
    if (const uint8_t ex = d.read(addr, count, values)) return refuse(station, func, ex);
    // At most 125 registers make 250 data bytes, which still fits the one-byte count.
    std::vector<uint8_t> r{station, func, static_cast<uint8_t>(2 * count)};
    for (uint16_t v : values) {
        r.push_back(static_cast<uint8_t>(v >> 8));
        r.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    simAppendCrc(r);
    return r;
}

std::vector<uint8_t> SimEngine::answerWriteSingle(SimDrive& d, const uint8_t* f, size_t n) {
    const uint8_t station = f[0], func = f[1];
    if (n - 2 != 6) return refuse(station, func, simex::kIllegalValue);
    if (const uint8_t ex = d.writeSingle(word(f + 2), word(f + 4))) return refuse(station, func, ex);
    // The request's own CRC is returned with it and still matches, since no byte changes.
    return std::vector<uint8_t>(f, f + n); // the echo of the request
}

std::vector<uint8_t> SimEngine::answerWriteMultiple(SimDrive& d, const uint8_t* f, size_t body) {
    const uint8_t station = f[0], func = f[1];
    if (body < 7) return refuse(station, func, simex::kIllegalValue);
    const uint16_t addr = word(f + 2), count = word(f + 4);
    const uint8_t bytes = f[6];
    // The register count, the byte count and the real length must agree before the data is read.
    // The limit of 123 registers gives 7 + 246 + 2 = 255 bytes, within kMaxFrame.
    if (count < 1 || count > 123 || bytes != 2 * count || body != 7u + bytes)
        return refuse(station, func, simex::kIllegalValue);
    if (const uint8_t ex = d.writeMultiple(addr, wordsAt(f + 7, count))) return refuse(station, func, ex);
    std::vector<uint8_t> r(f, f + 6);
    simAppendCrc(r);
    return r;
}

// Drop is decided first, so a swallowed reply neither counts in replies nor occupies the line. The
// remaining faults can combine on one reply.
std::vector<SimEmission> SimEngine::shape(std::vector<uint8_t> reply, size_t requestLen, int64_t nowUs) {
    if (chance(faults_.drop)) {
        ++stats_.dropped;
        log(nowUs, "DROP", reply.data(), reply.size());
        return {};
    }
    QString note;
    if (chance(faults_.corrupt)) {
        // XOR with a nonzero value always changes the last CRC byte, so the reply cannot pass by
        // chance.
        reply.back() ^= 0x5A;
        note = QStringLiteral("CRC corrupted");
    }
    if (chance(faults_.noise)) {
        const int k = 1 + static_cast<int>(rng_() % 3);
        for (int i = 0; i < k; ++i)
            reply.insert(reply.begin(), static_cast<uint8_t>(rng_()));
        note += (note.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("%1 noise bytes").arg(k);
    }
    // The reply starts once the request is complete on the wire and the drive has turned round.
    int64_t start = nowUs;
    // A request may be handed over faster than the wire could carry it. Eight characters at 9600
    // baud with 10 bits each take 8334 us, so a request that arrives whole at 0 is not answered
    // before then.
    if (line_.emulateLine)
        start = std::max(nowUs, firstByteUs_ + line_.wireUs(static_cast<int64_t>(requestLen)));
    start += line_.turnaroundUs + faults_.delayUs;
    // One line, half duplex: a reply waits until the one before it has left the wire.
    if (line_.emulateLine) start = std::max(start, busyUntilUs_);

    std::vector<size_t> cuts;
    if (faults_.split && reply.size() > 1) {
        // Draws one to three cut positions from 1 to size - 1, so no chunk is empty. Equal
        // positions are merged below, which can leave fewer chunks than were drawn.
        const int pieces = 2 + static_cast<int>(rng_() % 3);
        for (int i = 1; i < pieces; ++i)
            cuts.push_back(1 + rng_() % (reply.size() - 1));
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        note += (note.isEmpty() ? QString() : QStringLiteral(", ")) +
                QStringLiteral("%1 chunks").arg(cuts.size() + 1);
    }
    cuts.push_back(reply.size());
    std::vector<SimEmission> out;
    size_t from = 0;
    int piece = 0;
    for (size_t to : cuts) {
        SimEmission e;
        e.bytes.assign(reply.begin() + static_cast<long>(from), reply.begin() + static_cast<long>(to));
        // Without line emulation the chunks still leave a little apart so that the reader sees them apart.
        e.atUs = line_.emulateLine ? start + line_.wireUs(static_cast<int64_t>(to)) : start + 1000LL * piece;
        out.push_back(std::move(e));
        from = to;
        ++piece;
    }
    if (faults_.duplicateUs >= 0) {
        // A gateway or drive that repeats itself: the whole reply once more, later.
        SimEmission copy;
        copy.bytes = reply;
        // With line emulation atUs marks the end of the copy, so its own wire time is added: a
        // reply of 7 characters ending at 20000 with a 5000 us pause ends again at 20000 + 5000 +
        // 7292 = 32292.
        copy.atUs = out.back().atUs + faults_.duplicateUs +
                    (line_.emulateLine ? line_.wireUs(static_cast<int64_t>(reply.size())) : 0);
        out.push_back(std::move(copy));
        log(nowUs, "DUP", reply.data(), reply.size());
    }
    // Taken after the duplicate was added, so the next reply waits for the copy as well.
    if (line_.emulateLine) busyUntilUs_ = out.back().atUs;
    ++stats_.replies;
    log(nowUs, "TX", reply.data(), reply.size(), note);
    return out;
}
