/*
 * Keeps log entries in memory, oldest first, and picks the one the banner shows next. Text
 * messages come in through add(), which merges repeats, while addEntry() stores records unmerged.
 * Each advanceBanner() call moves on to the next entry still in the banner and uses up one of its
 * showings; retire() takes entries out of that rotation without deleting them. The free functions
 * work on one shared log, created on first use.
 */
#include "MessageLog.h"

#include <QStringList>

void MessageLog::add(const QString& text, const QString& source, uint8_t faultFlag, uint8_t showCount) {
    // A full log is emptied rather than trimmed; the message that found it full is dropped.
    if (count() >= kMaxEntries) {
        clear();
        return;
    }
    // Tested after the size check, so even an empty text empties a full log.
    if (text.isEmpty()) return;

    const bool inBanner = !isFrameSource(source);
    for (auto& m : entries) {
        // A repeat needs the same code, source and text. It refreshes the existing entry, which
        // keeps its position and firstTime, so a recurring failure cannot fill the log.
        if (m->faultCode == faultFlag && m->source == source && m->text == text) {
            // A retired entry returns to the banner when its condition is reported again.
            m->inBanner = inBanner;
            m->lastTime = QDateTime::currentDateTime();
            m->showCount = showCount;
            return;
        }
    }

    auto m = std::make_unique<LogEntry>();
    m->source = source;
    m->text = text;
    m->faultCode = faultFlag;
    m->showCount = showCount;
    m->firstTime = QDateTime::currentDateTime();
    m->lastTime = m->firstTime;
    m->inBanner = inBanner;
    entries.push_back(std::move(m));
}

bool MessageLog::isFrameSource(const QString& source) {
    static const QStringList frames = {
        QStringLiteral("outTimePro"), QStringLiteral("CRCErr"),    QStringLiteral("LateReply"),
        QStringLiteral("DupReply"),   QStringLiteral("noFindCMD"), QStringLiteral("ReplyMismatch"),
        QStringLiteral("Exception"),
    };
    return frames.contains(source);
}

void MessageLog::retire(const QString& source) {
    for (auto& m : entries)
        if (m->source == source) m->inBanner = false;
}

// The entries are held by pointer, so the returned address survives growth of the vector, until
// that entry is removed or the log cleared.
LogEntry* MessageLog::addEntry(const LogEntry& rec) {
    if (count() >= kMaxEntries) {
        clear();
        return nullptr;
    }
    auto m = std::make_unique<LogEntry>(rec);
    if (!m->firstTime.isValid()) m->firstTime = QDateTime::currentDateTime();
    if (!m->lastTime.isValid()) m->lastTime = m->firstTime;
    entries.push_back(std::move(m));
    return entries.back().get();
}

bool MessageLog::clear() {
    const bool any = !entries.empty();
    while (!entries.empty())
        entries.pop_back();
    return any;
}

LogEntry* MessageLog::entry(int index) {
    if (index < 0 || index >= count()) return nullptr;
    return entries[static_cast<size_t>(index)].get();
}

// Returns true when bannerIndex points at an entry to show. An entry with showCount 2 is shown on
// two visits, at 2 and at 1; the third visit finds 0 and erases it from the log.
bool MessageLog::advanceBanner() {
    if (entries.empty()) return false;
    // bannerIndex survives removals, so it may point beyond the end; the wrap below restarts at 0.
    int i = bannerIndex;
    for (int pass = 0; pass < count(); ++pass) {
        ++i;
        if (i >= count()) i = 0;
        LogEntry* m = entries[static_cast<size_t>(i)].get();
        // Skipped entries are not counted down, so the rotation never erases a retired or
        // raw-frame entry.
        if (!m->inBanner) continue;
        bannerIndex = static_cast<uint16_t>(i);
        if (m->showCount >= 100) return true;
        if (m->showCount > 0) {
            --m->showCount;
            return true;
        }
        entries.erase(entries.begin() + i);
        if (entries.empty()) return false;
    }
    return false;
}

namespace {
std::unique_ptr<MessageLog>& logPtr() {
    static std::unique_ptr<MessageLog> log;
    return log;
}
} // namespace

MessageLog& messageLog() {
    auto& log = logPtr();
    if (!log) log = std::make_unique<MessageLog>();
    return *log;
}

void resetMessageLog() {
    // References and entry pointers taken from the old log are invalid after this.
    logPtr() = std::make_unique<MessageLog>();
}

void logMessage(const QString& text, const QString& source, uint8_t faultFlag, uint8_t showCount) {
    messageLog().add(text, source, faultFlag, showCount);
}

void retireMessages(const QString& source) {
    messageLog().retire(source);
}
