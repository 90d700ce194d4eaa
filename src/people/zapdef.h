#pragma once

#include <QString>
#include <QStringList>

#include "forms/pratabela.h"

namespace os::db {
struct DbContext;
class SqlDataset;
}  // namespace os::db

namespace os::people {

// Whether a warehouse may be a document kind's default: the kinds that are
// no warehouse's own go with any; the others only with a warehouse of their
// VRSTA.
bool warehouseFitsKind(db::DbContext& cx, int warehouse, int kind);

// "Podrazumevajuce vrednosti za korisnika": a person's defaults (ZAPDEF) of
// this program, one object per row, the sub-object and value chosen from
// lists that follow the row's object.
class TfrmZapDef : public forms::TpraTabela {
    Q_OBJECT

public:
    TfrmZapDef(int zapid, const QString& name, int module, QWidget* owner = nullptr, forms::TCaller* caller = nullptr);

    // Shown without waiting; the caller owns it.
    static TfrmZapDef* open(int zapid, const QString& name, int module, QWidget* owner, forms::TCaller* caller);

    // Another person's defaults in the same window.
    void setPerson(int zapid, const QString& name);
    bool OpenData() override;

    db::SqlDataset* qryTabela = nullptr;

    // The choices of the row's object: shown texts and stored values;
    // empty for a typed number.
    struct Choices {
        QStringList texts;
        QStringList values;
        bool tick = false;
    };
    Choices subObjectChoices(int object) const;
    Choices valueChoices(int object) const;

private:
    void rebuildChoices();

    int zapid_;
    QString name_;
    int module_;
};

}  // namespace os::people
