#pragma once

#include <QByteArray>
#include <QVariant>
#include <optional>

namespace qb::plist {

// Property lists as QVariant trees: bool, qint64, double, QString, QByteArray, QDateTime,
// QVariantList and QVariantMap. Reading accepts XML and binary lists nested at most
// plist::kMaxDepth levels and expanding within plist::Limits; anything else reads as nothing.
std::optional<QVariant> parse(const QByteArray &bytes);
QByteArray toXml(const QVariant &value);
QByteArray toBinary(const QVariant &value);

} // namespace qb::plist
