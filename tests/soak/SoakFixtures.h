#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qb::soak {

// A small valid PDF of `pages` empty pages, its cross-reference table at the right offsets.
QByteArray pdfOfPages(int pages);
// A tiny PNG (one red pixel), the Donut's kind of file.
QByteArray pngPixel();
// The files the run works on, in `home`: texts, pictures, PDFs and a folder of many files. Adds
// the folders a user moves between to `folders`; fails the test when a file cannot be written.
void makeHome(const QString &home, QStringList &folders);

} // namespace qb::soak
