#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <span>

namespace tabwick {

// A field name that gives its column a reference list and a drop-down.
struct ColumnKeyword
{
    QByteArrayView keyword;
    int referenceList; // index into the reference lists, in loading order
    QStringView caption;
};

inline constexpr QStringView NoKeywordCaption = u"Void: ";

// The keyword a field name matches over its whole length, ignoring the case
// of ASCII letters only, tried in a fixed order; nullptr when none does.
const ColumnKeyword *columnKeywordFor(QByteArrayView fieldName);

// Every keyword, in the order they are tried.
std::span<const ColumnKeyword> columnKeywords();

} // namespace tabwick
