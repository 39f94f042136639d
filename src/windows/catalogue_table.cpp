#include "catalogue_table.h"

#include "frame/colors.h"
#include "frame/params.h"
#include "frame/settings.h"
#include "sky/convert.h"
#include "sky/visibility.h"

#include <QCollator>
#include <QColor>

#include <algorithm>
#include <cmath>

namespace {

// A position text in arcseconds; NaN for a text that is no position (it stays in the list and
// is refused only when chosen).
template <typename Parse> double parsed(Parse parse, const QString &text) {
    try {
        return parse(text);
    } catch (...) {
        return qQNaN();
    }
}

// Arcseconds as degrees with one decimal: "35.2°"; empty when not known.
QString degreesText(double arcseconds) {
    if (std::isnan(arcseconds))
        return QString();
    return QString::number(arcseconds / 3600, 'f', 1) + QChar(0x00B0);
}

bool numericColumn(int column) {
    return column == CatalogueTable::RaColumn || column == CatalogueTable::DecColumn ||
           column == CatalogueTable::AltColumn || column == CatalogueTable::AzColumn;
}

} // namespace

std::optional<CatalogueSite> catalogueSiteFromParams() {
    bool latOk = false, longOk = false;
    CatalogueSite site;
    site.latitude = visibility::siteAngle(settings::latitudeText(), &latOk);
    site.longitudeEast = visibility::siteAngle(settings::longitudeText(), &longOk);
    if (!latOk || !longOk)
        return std::nullopt;
    return site;
}

QVariant horizonForeground(double altitude) {
    return altitude < 0 ? QVariant(colors::belowHorizonInk()) : QVariant();
}

CatalogueTable::CatalogueTable(QObject *parent) : QAbstractTableModel(parent) {
    headers = {QStringLiteral("Name"), QStringLiteral("RA"), QStringLiteral("Dec"),
               QStringLiteral("Alt"),  QStringLiteral("Az"), QStringLiteral("Common name")};
}

int CatalogueTable::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(shown.size());
}

int CatalogueTable::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CatalogueTable::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(shown.size()))
        return QVariant();
    const Row &row = rows[size_t(shown[size_t(index.row())])];
    if (role == Qt::ForegroundRole)
        return horizonForeground(row.altitude);
    if (role == Qt::TextAlignmentRole &&
        (index.column() == AltColumn || index.column() == AzColumn))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case NameColumn:
        return row.object.NAME;
    case RaColumn:
        return row.object.RA;
    case DecColumn:
        return row.object.DEC;
    case AltColumn:
        return degreesText(row.altitude);
    case AzColumn:
        return degreesText(row.azimuth);
    case CommonColumn:
        return row.object.COMMON;
    default:
        return QVariant();
    }
}

QVariant CatalogueTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headers.size())
        return headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void CatalogueTable::setHeaders(const QStringList &texts) {
    headers = texts;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

const catalogue::obj &CatalogueTable::object(int row) const {
    return rows[size_t(shown[size_t(row)])].object;
}

double CatalogueTable::altitude(int row) const {
    return rows[size_t(shown[size_t(row)])].altitude;
}

void CatalogueTable::setRecords(const catalogue::TObject_list &records,
                                const std::optional<CatalogueSite> &site, const QDateTime &utc) {
    beginResetModel();
    rows.clear();
    rows.reserve(size_t(records.size()));
    for (const catalogue::obj &o : records)
        rows.push_back({o, parsed(convert::HOURTOREAL, o.RA), parsed(convert::DEGTOREAL, o.DEC)});
    computeHorizontal(site, utc);
    arrange();
    endResetModel();
}

void CatalogueTable::refreshHorizontal(const std::optional<CatalogueSite> &site,
                                       const QDateTime &utc) {
    computeHorizontal(site, utc);
    rearrange();
    if (!shown.empty())
        Q_EMIT dataChanged(index(0, AltColumn), index(int(shown.size()) - 1, AzColumn));
}

void CatalogueTable::setAboveHorizonOnly(bool on) {
    if (on == aboveHorizonOnly)
        return;
    aboveHorizonOnly = on;
    rearrange();
}

void CatalogueTable::sort(int column, Qt::SortOrder order) {
    sortColumn = column;
    sortOrder = order;
    rearrange();
}

void CatalogueTable::computeHorizontal(const std::optional<CatalogueSite> &site,
                                       const QDateTime &utc) {
    for (Row &row : rows) {
        row.altitude = row.azimuth = qQNaN();
        if (!site || std::isnan(row.ra) || std::isnan(row.dec))
            continue;
        const visibility::HorizontalPosition where =
            visibility::horizontal(row.ra, row.dec, site->latitude, site->longitudeEast, utc);
        row.altitude = where.altitude;
        row.azimuth = where.azimuth;
    }
}

bool CatalogueTable::hidden(const Row &row) const {
    // An object whose altitude is not known is never hidden.
    return aboveHorizonOnly && row.altitude < 0;
}

void CatalogueTable::arrange() {
    shown.clear();
    shown.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        if (!hidden(rows[i]))
            shown.push_back(int(i));
    orderShown();
}

std::vector<double> CatalogueTable::sortKeys(int column) const {
    std::vector<double> keys;
    keys.reserve(rows.size());
    for (const Row &row : rows)
        keys.push_back(column == RaColumn    ? row.ra
                       : column == DecColumn ? row.dec
                       : column == AltColumn ? row.altitude
                                             : row.azimuth);
    return keys;
}

void CatalogueTable::orderShown() {
    if (sortColumn < 0 || sortColumn >= ColumnCount)
        return; // the order the records came in
    const bool ascending = sortOrder == Qt::AscendingOrder;
    if (numericColumn(sortColumn)) {
        // Unknown values (NaN) last in either order.
        const std::vector<double> keys = sortKeys(sortColumn);
        std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
            const double x = keys[size_t(a)], y = keys[size_t(b)];
            if (std::isnan(x) || std::isnan(y))
                return !std::isnan(x) && std::isnan(y);
            return ascending ? x < y : y < x;
        });
        return;
    }
    // Names as people read them: "M 2" before "M 10", case aside.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(rows.size());
    for (const Row &row : rows)
        keys.push_back(
            collator.sortKey(sortColumn == NameColumn ? row.object.NAME : row.object.COMMON));
    std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
        const int c = keys[size_t(a)].compare(keys[size_t(b)]);
        return ascending ? c < 0 : c > 0;
    });
}

void CatalogueTable::rearrange() {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    rowsBefore.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        rowsBefore.push_back(shown[size_t(index.row())]);
    arrange();
    std::vector<int> place(rows.size(), -1);
    for (size_t i = 0; i < shown.size(); ++i)
        place[size_t(shown[i])] = int(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        const int at = place[size_t(rowsBefore[size_t(k)])];
        after.append(at < 0 ? QModelIndex() : index(at, before[k].column()));
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
