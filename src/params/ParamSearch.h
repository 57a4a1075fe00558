#pragma once
// The parameter search of the parameter list window: the kinds offered in its selector and
// the condition each one puts on table TB20. The search text is never part of the statement:
// it is bound as one value inside "%" + text + "%", so "%" and "_" typed by the user act as
// wildcards and an apostrophe is matched literally.

#include <QString>

// Search kinds (the selector's item index).
enum class ParamSearchKind {
    Name = 0,
    Detail = 1,
    Unit = 2,
    FactoryCorrected = 3,
    Study = 4,
    ModelDependent = 5,
    ReadOnly = 6
};
constexpr int kSearchKindCount = 7;

struct SearchCondition {
    QString where;         // condition on TB20; ":p" stands for the bound pattern
    bool usesText = false; // the kind searches the text (an empty text then finds nothing)
};

// "Between" includes both ends, so the code 4 answers both the factory-corrected and the study kind.
SearchCondition searchCondition(ParamSearchKind kind);
// The pattern bound for a text kind.
QString searchPattern(const QString& text);
// The kind at a selector index; false for an index outside 0..6.
bool searchKindAt(int index, ParamSearchKind* kind);
// Item text of the selector in the interface language.
QString searchKindText(ParamSearchKind kind);
