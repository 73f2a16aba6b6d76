// Times the page list model's row changes on a large merge: each edit of the page grid turns the
// old slot list into the new one with row-level signals, so their cost grows with the slots.

#include "PDFPageListModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace qb;

namespace {

constexpr int slotCount = 8000;

QList<MergePage> slotList()
{
    const QUuid source = QUuid::createUuid();
    QList<MergePage> pages;
    for (int i = 0; i < slotCount; ++i)
        pages.append(MergePage{QUuid::createUuid(), source, i, 0});
    return pages;
}

template<typename Edit> void time(const char *name, PDFPageListModel &model, Edit edit)
{
    QList<MergePage> pages = model.pages();
    edit(pages);
    QElapsedTimer timer;
    timer.start();
    model.setPages(pages);
    std::printf("%-28s %6.2f ms\n", name, double(timer.nsecsElapsed()) / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PDFPageListModel model([](const QUuid &) { return nullptr; });
    std::printf("%d slots\n", slotCount);
    time("insert all", model, [](QList<MergePage> &pages) { pages = slotList(); });
    time("rotate every other", model, [](QList<MergePage> &pages) {
        for (int i = 0; i < pages.size(); i += 2)
            pages[i].rotation = 90;
    });
    time("move 10 blocks to the start", model, [](QList<MergePage> &pages) {
        for (int k = 0; k < 10; ++k)
            pages.move(slotCount / 2 + k * 100, k);
    });
    time("reverse (one layout change)", model,
         [](QList<MergePage> &pages) { std::reverse(pages.begin(), pages.end()); });
    time("delete every third", model, [](QList<MergePage> &pages) {
        QList<MergePage> kept;
        for (int i = 0; i < pages.size(); ++i)
            if (i % 3 != 0)
                kept.append(pages[i]);
        pages = kept;
    });
    time("clear", model, [](QList<MergePage> &pages) { pages.clear(); });
    return 0;
}
