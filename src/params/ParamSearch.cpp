#include "ParamSearch.h"

SearchCondition searchCondition(ParamSearchKind kind) {
    switch (kind) {
    case ParamSearchKind::Name:
        return {QStringLiteral("Name LIKE :p"), true};
    case ParamSearchKind::Detail:
        return {QStringLiteral("DetailDesc LIKE :p"), true};
    case ParamSearchKind::Unit:
        return {QStringLiteral("Unit LIKE :p"), true};
    case ParamSearchKind::FactoryCorrected:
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
    if (index < 0 || index >= kSearchKindCount) return false;
    *kind = static_cast<ParamSearchKind>(index);
    return true;
}

QString searchKindText(ParamSearchKind kind, bool english) {
    static const char* const zh[kSearchKindCount] = {"简称",     "详情",     "单位",    "校验参数",
                                                     "学习参数", "机型确定", "监视参数"};
    static const char* const en[kSearchKindCount] = {
        "Name", "Detail", "Unit", "factoryCorrected", "studyParam", "modelDependent", "readOnly"};
    const int i = static_cast<int>(kind);
    return QString::fromUtf8(english ? en[i] : zh[i]);
}
