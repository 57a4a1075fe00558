#include "MessageLog.h"

void MessageLog::AddMess(const QString& text, const QString& source, uint8_t faultFlag, uint8_t showCount) {
    // A full log is emptied rather than trimmed; the message that found it full is dropped.
    if (count() >= kMaxEntries) {
        ClearMess();
        return;
    }
    if (text.isEmpty()) return;

    for (auto& m : MessList) {
        if (m->bFault == faultFlag && m->sName == source && m->sInfo == text) {
            m->ISShow = true;
            m->eTime = QDateTime::currentDateTime();
            m->bType = showCount;
            return;
        }
    }

    auto m = std::make_unique<TMess>();
    m->sName = source;
    m->sInfo = text;
    m->bFault = faultFlag;
    m->bType = showCount;
    m->dTime = QDateTime::currentDateTime();
    m->eTime = m->dTime;
    m->ISShow = true;
    MessList.push_back(std::move(m));
}

TMess* MessageLog::AddRecord(const TMess& rec) {
    if (count() >= kMaxEntries) {
        ClearMess();
        return nullptr;
    }
    auto m = std::make_unique<TMess>(rec);
    if (!m->dTime.isValid()) m->dTime = QDateTime::currentDateTime();
    if (!m->eTime.isValid()) m->eTime = m->dTime;
    MessList.push_back(std::move(m));
    return MessList.back().get();
}

bool MessageLog::ClearMess() {
    const bool any = !MessList.empty();
    while (!MessList.empty())
        MessList.pop_back();
    return any;
}

TMess* MessageLog::GetMess(int index) {
    if (index < 0 || index >= count()) return nullptr;
    return MessList[static_cast<size_t>(index)].get();
}

bool MessageLog::NextShowMess() {
    if (MessList.empty()) return false;
    // MessShowInd survives removals, so it may point beyond the end; the wrap below restarts at 0.
    int i = MessShowInd;
    for (int pass = 0; pass < count(); ++pass) {
        ++i;
        if (i >= count()) i = 0;
        TMess* m = MessList[static_cast<size_t>(i)].get();
        if (!m->ISShow) continue;
        MessShowInd = static_cast<uint16_t>(i);
        if (m->bType >= 100) return true;
        if (m->bType > 0) {
            --m->bType;
            return true;
        }
        MessList.erase(MessList.begin() + i);
        if (MessList.empty()) return false;
    }
    return false;
}
