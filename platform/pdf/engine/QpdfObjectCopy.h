#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace qb {

// `value`, an object of `from`, as an object of `to`: copied with all it refers to when the two
// differ (a plain value is rewritten, a direct dictionary or array made indirect in `from` first,
// as qpdf copies only indirect objects).
inline QPDFObjectHandle copyFromOther(QPDF &to, QPDF &from, QPDFObjectHandle value)
{
    if (&to == &from)
        return value;
    if (value.isIndirect())
        return to.copyForeignObject(value);
    if (value.isDictionary() || value.isArray())
        return to.copyForeignObject(from.makeIndirectObject(value));
    return QPDFObjectHandle::parse(value.unparse());
}

// The document's interactive form, made (empty) when it has none.
inline QPDFObjectHandle acroFormMadeIn(QPDF &qpdf)
{
    QPDFObjectHandle form = qpdf.getRoot().getKey("/AcroForm");
    if (!form.isDictionary()) {
        form = qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        qpdf.getRoot().replaceKey("/AcroForm", form);
    }
    return form;
}

} // namespace qb
