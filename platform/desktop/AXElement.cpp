#include "AXElement.h"

namespace qb {
namespace {

template<typename T> std::optional<T> attribute(const AXElementRef &element, const QString &name)
{
    if (!element)
        return std::nullopt;
    const std::optional<AXAttributeValue> value = element->copyAttributeValue(name);
    if (!value || !std::holds_alternative<T>(*value))
        return std::nullopt;
    return std::get<T>(*value);
}

} // namespace

std::optional<QString> axString(const AXElementRef &element, const QString &name)
{
    return attribute<QString>(element, name);
}

std::optional<AXElementRef> axElement(const AXElementRef &element, const QString &name)
{
    return attribute<AXElementRef>(element, name);
}

QList<AXElementRef> axElements(const AXElementRef &element, const QString &name)
{
    return attribute<QList<AXElementRef>>(element, name).value_or(QList<AXElementRef>{});
}

std::optional<std::variant<QPointF, QSizeF>> axValue(const AXElementRef &element, const QString &name, AXValueType type)
{
    if (type == AXValueType::point) {
        if (auto point = attribute<QPointF>(element, name))
            return *point;
    } else if (auto size = attribute<QSizeF>(element, name)) {
        return *size;
    }
    return std::nullopt;
}

std::optional<QPointF> axPosition(const AXElementRef &element)
{
    return attribute<QPointF>(element, QStringLiteral("AXPosition"));
}

std::optional<QSizeF> axSize(const AXElementRef &element)
{
    return attribute<QSizeF>(element, QStringLiteral("AXSize"));
}

} // namespace qb
