/*
 * Wraps a label's plain text into a limited number of lines and paints those lines itself. The
 * private linesFor does the wrapping for a given width; heightForWidth counts its lines for the
 * layout and paintEvent draws them through shownLines, so both break the text in the same way.
 * Nothing is cached: each call works from the current text and font.
 */
#include "LineLimitedLabel.h"

#include "ViewText.h"

#include <QPainter>
#include <QTextLayout>

namespace qb {

// A limit below 1 is raised to 1, so there is a last line to carry the ellipsis.
LineLimitedLabel::LineLimitedLabel(int maximumLines, const QFont &font, const QColor &color, QWidget *parent)
    : QLabel(parent)
    , m_maximumLines(qMax(maximumLines, 1))
{
    setFont(font);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setLabelColor(this, color);
}

QStringList LineLimitedLabel::linesFor(int width) const
{
    QStringList lines;
    if (width <= 0)
        return lines;
    const QFontMetrics metrics(font());
    // Empty paragraphs are kept: "a", a blank line and "b" give three entries, and the blank one
    // uses up a line of the limit.
    const QStringList paragraphs = text().split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString &paragraph = paragraphs[p];
        QTextLayout layout(paragraph, font());
        QTextOption option;
        // A word wider than the label is broken inside instead of running past the edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The line gets its text only once its width is set, so this must come before
            // textLength() is read.
            line.setLineWidth(width);
            const int end = line.textStart() + line.textLength();
            // Text can remain in this paragraph or in a later one. With a limit of 2 and three
            // one-letter paragraphs a, b, c, the second line has more after it and becomes "b…".
            const bool more = end < paragraph.size() || p + 1 < paragraphs.size();
            if (lines.size() + 1 == m_maximumLines && more) {
                // The last line there is room for takes what is left and says that more follows.
                const QString rest = paragraph.mid(line.textStart()).trimmed() + QChar(0x2026);
                // If the rest fits, it keeps the ellipsis added above; if not, elidedText cuts it
                // and ends it with one.
                lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
                layout.endLayout();
                return lines;
            }
            lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    return lines;
}

QStringList LineLimitedLabel::shownLines() const
{
    return linesFor(contentsRect().width());
}

// Text with no lines, as at a width of zero, still counts as one line high.
int LineLimitedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int lines = int(linesFor(width - margins.left() - margins.right()).size());
    return qMax(lines, 1) * fontMetrics().lineSpacing();
}

QSize LineLimitedLabel::sizeHint() const
{
    const QSize hint = QLabel::sizeHint();
    return {hint.width(), qMin(hint.height(), m_maximumLines * fontMetrics().lineSpacing())};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    const QSize hint = QLabel::minimumSizeHint();
    return {hint.width(), qMin(hint.height(), m_maximumLines * fontMetrics().lineSpacing())};
}

void LineLimitedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    const int lineHeight = fontMetrics().lineSpacing();
    int y = area.top();
    for (const QString &line : shownLines()) {
        painter.drawText(QRect(area.left(), y, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

} // namespace qb
