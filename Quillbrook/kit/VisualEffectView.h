#pragma once

#include "Material.h"

#include <QWidget>

namespace qb {

struct VisualEffect {
    Material material = Material::windowBackground;
    BlendingMode blendingMode = BlendingMode::behindWindow;
    MaterialState state = MaterialState::active;
    bool emphasized = false;
};

// A translucent background in a material. `apply` writes only what changed.
class VisualEffectView final : public QWidget
{
    Q_OBJECT
public:
    enum Property { materialProperty = 1, blendingProperty = 2, stateProperty = 4, emphasisProperty = 8 };
    explicit VisualEffectView(const VisualEffect &effect, QWidget *parent = nullptr);
    // The properties written, as a mask of Property values.
    int apply(const VisualEffect &effect);
    VisualEffect effect() const { return m_effect; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VisualEffect m_effect;
};

// A region from which the user drags the whole window.
class WindowDragArea final : public QWidget
{
    Q_OBJECT
public:
    explicit WindowDragArea(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace qb
