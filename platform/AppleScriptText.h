#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <span>
#include <utility>

// How every AppleScript text the app sends is put together: values placed
// inside the script's string literals, and scripts written down line by line.
// Pure functions; safe on any thread.
namespace larkspin::AppleScriptText {

// A value for the inside of a string literal: backslashes doubled first, then
// every double quote escaped, and carriage returns and line feeds written as
// the escapes "\r" and "\n", so a value can neither end the literal nor start
// a new line of the script.
QString escaped(QStringView value);

// The escaped value between double quotes.
QString quoted(QStringView value);

using Lines = std::span<const QStringView>;
using Values = std::initializer_list<std::pair<QStringView, QStringView>>;

// The lines joined by line feeds (none after the last), every mark ⟨name⟩
// replaced by the value of that name. Values are inserted as given, never
// read again for marks: escape what goes inside a literal first.
QString render(Lines lines, Values values = {});

} // namespace larkspin::AppleScriptText
