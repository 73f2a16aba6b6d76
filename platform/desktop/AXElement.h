#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace qb {

class AXElement;
using AXElementRef = std::shared_ptr<const AXElement>;

// A value an interface element's attribute can hold.
using AXAttributeValue
    = std::variant<QString, double, bool, AXElementRef, QList<AXElementRef>, QPointF, QSizeF, QRectF>;

enum class AXValueType { point = 1, size = 2 };

// What an element can be asked to do. Each back end maps these onto its toolkits' own action
// names ("click" and "press" for press, "show_location", "activate").
enum class AXAction {
    press, // a button's click
    showLocation, // a file chooser's "type a location" field
    activate, // an entry's Return
    focus, // gives the element the keyboard focus
};

// Attribute names every back end answers where the element has them. Roles are said in one
// vocabulary ("AXWindow", "AXTextField", "AXButton", "AXTable", …); `roleName` keeps the
// toolkit's own name ("file chooser", "dialog", "text") for checks that need it.
namespace ax {
inline const QString role = QStringLiteral("AXRole");
inline const QString subrole = QStringLiteral("AXSubrole");
inline const QString roleName = QStringLiteral("AXRoleName");
inline const QString title = QStringLiteral("AXTitle"); // the accessible name
inline const QString description = QStringLiteral("AXDescription");
inline const QString identifier = QStringLiteral("AXIdentifier");
inline const QString value = QStringLiteral("AXValue"); // text contents, or a number
inline const QString children = QStringLiteral("AXChildren");
inline const QString parent = QStringLiteral("AXParent");
inline const QString window = QStringLiteral("AXWindow"); // the window holding the element
inline const QString windows = QStringLiteral("AXWindows"); // of an application
inline const QString focusedWindow = QStringLiteral("AXFocusedWindow"); // of an application
inline const QString focusedElement = QStringLiteral("AXFocusedUIElement"); // of an application
inline const QString position = QStringLiteral("AXPosition"); // top-left, global
inline const QString size = QStringLiteral("AXSize");
inline const QString frame = QStringLiteral("AXFrame"); // position and size in one answer
inline const QString focused = QStringLiteral("AXFocused");
inline const QString selected = QStringLiteral("AXSelected");
inline const QString checked = QStringLiteral("AXChecked");
inline const QString enabled = QStringLiteral("AXEnabled");
inline const QString showing = QStringLiteral("AXShowing");
inline const QString isDefault = QStringLiteral("AXDefault"); // a dialog's default button
} // namespace ax

// One interface element of another program: attributes by name, actions, settable text.
// Every call may block on the other program up to the element's time-out, so none is made on
// the GUI thread; a program that does not answer in time gives no value or false.
class AXElement
{
public:
    virtual ~AXElement() = default;
    // No value when the attribute is missing or the program does not answer.
    virtual std::optional<AXAttributeValue> copyAttributeValue(const QString &attribute) const = 0;
    // False when the element has no such action or the program refused or did not answer.
    virtual bool performAction(AXAction action) const = 0;
    // Replaces the element's text (an editable field); false when it cannot.
    virtual bool setText(const QString &text) const = 0;
    // The same interface object of the same program, whichever reference reached it.
    virtual bool isEqual(const AXElement &other) const = 0;
    // The process showing the element; -1 when unknown.
    virtual qint64 processId() const = 0;
    // How long one call waits for the program; elements reached from this one inherit it.
    virtual void setTimeout(std::chrono::milliseconds timeout) = 0;
};

// Read one attribute as a plain value; no value (or an empty list) on any failure or when
// the attribute holds another type.
std::optional<QString> axString(const AXElementRef &element, const QString &attribute);
std::optional<AXElementRef> axElement(const AXElementRef &element, const QString &attribute);
QList<AXElementRef> axElements(const AXElementRef &element, const QString &attribute);
std::optional<bool> axBool(const AXElementRef &element, const QString &attribute);
std::optional<std::variant<QPointF, QSizeF>> axValue(const AXElementRef &element, const QString &attribute,
                                                     AXValueType type);
std::optional<QPointF> axPosition(const AXElementRef &element);
std::optional<QSizeF> axSize(const AXElementRef &element);
// Position and size, asked at once where the back end can.
std::optional<QRectF> axFrame(const AXElementRef &element);
// Both present and the same interface object; two absent elements are not equal.
bool axEqual(const AXElementRef &a, const AXElementRef &b);

// The first element of the tree below `root` (itself included), breadth first, that `match`
// accepts; at most `limit` elements are looked at and none deeper than `maxDepth`.
AXElementRef axFind(const AXElementRef &root, const std::function<bool(const AXElementRef &)> &match, int maxDepth = 12,
                    int limit = 600);

// Whether `element` holds many children and none of a window's own controls: a view of items (a
// table, tree, list or icon view) or a menu. A program may build an object for each row of a
// view only when asked for it, thousands for a big folder, and answers nothing else meanwhile.
bool axIsCrowded(const AXElementRef &element);
// As axFind, for a window's own controls: crowded elements are looked at but not inside.
AXElementRef axFindControl(const AXElementRef &root, const std::function<bool(const AXElementRef &)> &match,
                           int maxDepth = 12, int limit = 600);

} // namespace qb
