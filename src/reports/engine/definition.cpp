/*
 * Looks up a parsed report definition's bands, controls and datasets by name, ignoring case, and
 * derives its master dataset and warning texts. The const and non-const lookups share one
 * template, which returns the first match in record order, or null.
 */
#include "reports/engine/definition.h"

namespace os::reports {

namespace {

template <typename Vec>
auto* findNamed(Vec& items, const QString& name)
{
    for (auto& item : items)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    // A null of the element pointer type, so the deduced return type fits both the const and the
    // non-const instantiation.
    return static_cast<decltype(&items.front())>(nullptr);
}

}  // namespace

BandDef* ReportDefinition::findBand(const QString& name) { return findNamed(bands, name); }
const BandDef* ReportDefinition::findBand(const QString& name) const { return findNamed(bands, name); }
ControlDef* ReportDefinition::findControl(const QString& name) { return findNamed(controls, name); }
const ControlDef* ReportDefinition::findControl(const QString& name) const { return findNamed(controls, name); }
DatasetDef* ReportDefinition::findDataset(const QString& name) { return findNamed(datasets, name); }
const DatasetDef* ReportDefinition::findDataset(const QString& name) const { return findNamed(datasets, name); }

QString ReportDefinition::masterDatasetName() const
{
    // When several datasets are flagged master, the first in record order wins; with none, the
    // name is empty.
    if (!page.masterDataset.isEmpty())
        return page.masterDataset.name;
    for (const auto& d : datasets)
        if (d.master)
            return d.name;
    return {};
}

QStringList ReportDefinition::warningTexts() const
{
    QStringList out;
    for (const auto& w : warnings)
        out << w.text;
    return out;
}

}  // namespace os::reports
