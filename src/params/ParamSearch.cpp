/*
 * Maps a selector index to a search kind, and a kind to its condition on TB20 and its label. Where
 * a condition has usesText set, it holds the placeholder :p, for which searchPattern builds the
 * value to bind; the other conditions are complete as they stand.
 */
#include "ParamSearch.h"

#include <QCoreApplication>

SearchCondition searchCondition(ParamSearchKind kind) {
    switch (kind) {
    case ParamSearchKind::Name:
        return {QStringLiteral("Name LIKE :p"), true};
    case ParamSearchKind::Detail:
        return {QStringLiteral("DetailDesc LIKE :p"), true};
    case ParamSearchKind::Unit:
        return {QStringLiteral("Unit LIKE :p"), true};
    case ParamSearchKind::FactoryCorrected:
        // The three range kinds start at 2, so a row with WriteProperty 0 or 1 is found through
        // the text kinds only.
        return {QStringLiteral("WriteProperty BETWEEN 2 AND 4"), false};
    case ParamSearchKind::Study:
        return {QStringLiteral("WriteProperty BETWEEN 4 AND 7"), false};
    case ParamSearchKind::ModelDependent:
        return {QStringLiteral("WriteProperty BETWEEN 8 AND 30"), false};
    case ParamSearchKind::ReadOnly:
        return {QStringLiteral("WriteProperty > 30"), false};
    }
    return {};
}

QString searchPattern(const QString& text) {
    return QLatin1Char('%') + text + QLatin1Char('%');
}

bool searchKindAt(int index, ParamSearchKind* kind) {
    // The range check comes before the cast, and a refused index leaves *kind untouched.
    if (index < 0 || index >= kSearchKindCount) return false;
    *kind = static_cast<ParamSearchKind>(index);
    return true;
}

QString searchKindText(ParamSearchKind kind) {
    // The enum value indexes this table, so its order must follow ParamSearchKind.
    static const char* const texts[kSearchKindCount] = {
        QT_TRANSLATE_NOOP("ParamSearch", "Name"),       QT_TRANSLATE_NOOP("ParamSearch", "Detail"),
        QT_TRANSLATE_NOOP("ParamSearch", "Unit"),       QT_TRANSLATE_NOOP("ParamSearch", "factoryCorrected"),
        QT_TRANSLATE_NOOP("ParamSearch", "studyParam"), QT_TRANSLATE_NOOP("ParamSearch", "modelDependent"),
        QT_TRANSLATE_NOOP("ParamSearch", "readOnly")};
    return QCoreApplication::translate("ParamSearch", texts[static_cast<int>(kind)]);
}
