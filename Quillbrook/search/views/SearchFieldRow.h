#pragma once

#include <QWidget>

class QLineEdit;

namespace qb {

class ScopeSwitch;
class SearchController;
class SpinnerView;
class SymbolButton;

// The top row of the quick-search panel: the search field in its capsule (magnifier, clear
// button, spinner while loading), the scope switch and the close button. Dragging its empty parts
// moves the panel.
class SearchFieldRow final : public QWidget
{
    Q_OBJECT
public:
    explicit SearchFieldRow(SearchController &controller, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    SymbolButton *clearButton() const { return m_clear; }
    SymbolButton *closeButton() const { return m_close; }
    ScopeSwitch *scopeSwitch() const { return m_scope; }
    SpinnerView *spinner() const { return m_spinner; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    SearchController &m_controller;
    QWidget *m_capsule;
    QLineEdit *m_field;
    SymbolButton *m_clear;
    SpinnerView *m_spinner;
    ScopeSwitch *m_scope;
    SymbolButton *m_close;
};

// The two segments "this folder" and "whole index"; choosing the shown one changes nothing.
class ScopeSwitch final : public QWidget
{
    Q_OBJECT
public:
    explicit ScopeSwitch(SearchController &controller, QWidget *parent = nullptr);
    QList<QWidget *> segments() const { return m_segments; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QWidget *> m_segments;
};

} // namespace qb
