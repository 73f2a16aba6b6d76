#pragma once

#include <QtGlobal>

class QPDF;

namespace qb {

// Makes the document's page tree one qpdf can list, and checks its size. A /Pages node that is a
// kid of several parents stands for its pages once for each reference, as qpdf counts them; qpdf
// lists such a tree only as a loop, so each further reference is given a copy of the node (its
// own kids copied alike). False when the tree loops, nests deeper than `maxDepth` nodes, or shares
// nodes and so stands for more than `maxPages` pages or nodes: a few kilobytes of shared nodes
// could stand for billions of pages.
bool spreadPageTree(QPDF &qpdf, int maxDepth, qint64 maxPages);

} // namespace qb
