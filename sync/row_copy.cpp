#include "sync/row_copy.h"

#include "db/dataset.h"

namespace zv {

using R = FieldCopy::Read;
using W = FieldCopy::Write;

const FieldCopy kLineCopy[10] = {
    {"codemp", R::String, "ide", W::WideString},
    {"codser", R::String, "ids", W::WideString},
    {"codeje", R::Integer, "idanyo", W::Integer},
    {"codped", R::Integer, "idped", W::Integer},
    {"linped", R::Integer, "idlinped", W::Integer},
    {"numlin", R::Integer, "numlinea", W::Integer},
    {"codart", R::String, "idart", W::WideString},
    {"desart", R::String, "desart", W::WideString},
    {"cantidad", R::Float, "cantidad", W::Float},
    {"ObsLin", R::String, "observaciones", W::WideString},
};

const FieldCopy kHeaderCopy[12] = {
    {"codemp", R::String, "ide", W::WideString},
    {"codser", R::String, "idser", W::WideString},
    {"codeje", R::Integer, "anyo", W::Integer},
    {"codped", R::Integer, "id", W::Integer},
    {"fecped", R::DateTime, "fechapedido", W::DateTime},
    {"fecser", R::DateTime, "fechaentrega", W::DateTime},
    {"nomcli", R::String, "nomcliente", W::WideString},
    {"DirEnvio", R::String, "direnvio", W::WideString},
    {"CpoEnvio", R::String, "codpostenvio", W::WideString},
    {"PobEnvio", R::String, "poblacionenvio", W::WideString},
    {"CodProvincia", R::String, "provinciaenvio", W::WideString},
    {"observaciones", R::String, "observaciones", W::WideString},
};

namespace {

struct BoundCopy {
    const FieldCopy* copy;
    Field* source;
    Field* target;
};

void CopyValue(const BoundCopy& c) {
    // Each read accessor has exactly one write accessor in the tables.
    switch (c.copy->read) {
        case R::String:
            c.target->AsWideString(c.source->AsString());
            break;
        case R::Integer:
            c.target->AsInteger(c.source->AsInteger());
            break;
        case R::Float:
            c.target->AsFloat(c.source->AsFloat());
            break;
        case R::DateTime:
            c.target->AsDateTime(c.source->AsDateTime());
            break;
    }
}

}  // namespace

int CopyRows(Dataset& source, Dataset& target, std::span<const FieldCopy> copy,
             const std::function<void()>& afterRow) {
    // Declared fields live as long as their datasets, so names are looked up once per walk.
    std::vector<BoundCopy> bound;
    bound.reserve(copy.size());
    for (const auto& c : copy) {
        bound.push_back({&c, &source.FieldByName(c.source), &target.FieldByName(c.target)});
    }
    int posted = 0;
    while (!source.Eof()) {
        target.Open();
        target.Append();
        for (const auto& c : bound)
            CopyValue(c);
        target.Post();
        ++posted;
        source.Next();
        if (afterRow)
            afterRow();
    }
    return posted;
}

}  // namespace zv
