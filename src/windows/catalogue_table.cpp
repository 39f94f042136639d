/*
 * Serves a table model from one finished set of rows, replaced as a whole rather than edited in
 * place. Each setter records its change in `wanted` and asks for a rebuild; `build` places,
 * filters and sorts a new set from a copy of that request, and `show` swaps it in. Three kinds of
 * number must be kept apart: a row on screen, an entry of `objects`, and a position in the
 * catalogue. `shown` leads from row to entry, `objects` from entry to position, and `place` from
 * entry back to row.
 */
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
#include <numeric>
#include <utility>

namespace {

// Arcseconds as degrees with one decimal: "35.2°"; empty when not known.
QString degreesText(double arcseconds) {
    if (std::isnan(arcseconds))
        return QString();
    // 126720 arcseconds / 3600 gives "35.2°".
    return QString::number(arcseconds / 3600, 'f', 1) + QChar(0x00B0);
}

// RA and Dec are displayed as the catalogue's texts but sorted by its number arrays; the two name
// columns are compared as text.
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
    // `siteAngle` gives 0 for a malformed text, which is also a valid latitude or longitude, so
    // only the flags tell the two apart.
    if (!latOk || !longOk)
        return std::nullopt;
    return site;
}

QVariant horizonForeground(double altitude) {
    // The comparison is false for NaN, so an unknown altitude gets no colour of its own.
    return altitude < 0 ? QVariant(colors::belowHorizonInk()) : QVariant();
}

// `current` starts as an empty set, not null, so the row count can be asked for before any records
// arrive.
CatalogueTable::CatalogueTable(const guard::TReporter *report, QObject *parent)
    : QAbstractTableModel(parent), report(report), work(new LatestWork(report, this)),
      current(std::make_shared<CatalogueRows>()) {
    headers = {QStringLiteral("Name"), QStringLiteral("RA"), QStringLiteral("Dec"),
               QStringLiteral("Alt"),  QStringLiteral("Az"), QStringLiteral("Common name")};
}

// Both `current` and `wanted` can hold the catalogue, so both references move into the closure.
// One left behind could be the last and free the catalogue here.
CatalogueTable::~CatalogueTable() {
    // The rows may hold the last reference to a catalogue of a million objects.
    LatestWork::disposeElsewhere([rows = std::exchange(current, std::make_shared<CatalogueRows>()),
                                  source = std::move(wanted.source)] {});
}

int CatalogueTable::rowCount(const QModelIndex &parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(current->shown.size());
}

int CatalogueTable::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CatalogueTable::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    // `altitude` and `azimuth` are indexed by entry; only the catalogue itself is indexed by
    // `objects[at]`.
    const size_t at = size_t(entry(index.row()));
    const catalogue::Obj &o = current->source->objects.at(current->objects[at]);
    const double altitude = current->altitude[at];
    // Answered before the column is looked at, so a whole row takes the same colour.
    if (role == Qt::ForegroundRole)
        return horizonForeground(altitude);
    if (role == Qt::TextAlignmentRole &&
        (index.column() == AltColumn || index.column() == AzColumn))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case NameColumn:
        return o.NAME;
    case RaColumn:
        return o.RA;
    case DecColumn:
        return o.DEC;
    case AltColumn:
        return degreesText(altitude);
    case AzColumn:
        return degreesText(current->azimuth[at]);
    case CommonColumn:
        return o.common;
    default:
        return QVariant();
    }
}

QVariant CatalogueTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headers.size())
        return headers.at(section);
    // Sections without a text in `headers` fall back to Qt's default, the section number counted
    // from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

void CatalogueTable::setHeaders(const QStringList &texts) {
    headers = texts;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

// ROW must be a row now shown. The reference points into the catalogue held by the current rows,
// so don't keep it across a change of records.
const catalogue::Obj &CatalogueTable::object(int row) const {
    return current->source->objects.at(current->objects[size_t(entry(row))]);
}

double CatalogueTable::altitude(int row) const {
    return current->altitude[size_t(entry(row))];
}

bool CatalogueTable::busy() const {
    return work->busy();
}

void CatalogueTable::setRecords(catalogue::CataloguePtr source, Pick pick,
                                const std::optional<CatalogueSite> &site, const QDateTime &utc) {
    wanted.source = std::move(source);
    wanted.pick = std::move(pick);
    wanted.site = site;
    wanted.utc = utc;
    // Even the same source with another pick gives the entry numbers new meanings, so `show` must
    // not match old entries to new ones.
    ++wanted.records;
    rebuild();
}

void CatalogueTable::refreshHorizontal(const std::optional<CatalogueSite> &site,
                                       const QDateTime &utc) {
    // The records count stays as it is, since the objects and their entry numbers don't change.
    wanted.site = site;
    wanted.utc = utc;
    rebuild();
}

void CatalogueTable::setAboveHorizonOnly(bool on) {
    if (on == wanted.aboveHorizonOnly)
        return;
    wanted.aboveHorizonOnly = on;
    rebuild();
}

void CatalogueTable::sort(int column, Qt::SortOrder order) {
    // Nothing is reordered here; the choice is kept and applies to later rebuilds too.
    wanted.sortColumn = column;
    wanted.sortOrder = order;
    rebuild();
}

void CatalogueTable::rebuild() {
    // The request is captured by value, so setters can change the member while the work runs on
    // its own copy.
    work->request([this, wanted = wanted](const LatestWork::Ticket &ticket) -> LatestWork::Apply {
        std::shared_ptr<CatalogueRows> rows = build(wanted, ticket);
        // Mutable because `show` swaps the pointer: the replaced rows end up in this closure and
        // are released with it.
        return [this, rows = std::move(rows), records = wanted.records]() mutable {
            show(rows, records);
        };
    });
}

namespace {

// Entries checked between two looks at the ticket.
constexpr size_t CHECK_EVERY = 1 << 14;

void placeRows(CatalogueRows &rows, const std::optional<CatalogueSite> &site, const QDateTime &utc,
               const LatestWork::Ticket &ticket) {
    const size_t n = rows.objects.size();
    // Filled to full length even without a site, because filtering, sorting and display look these
    // up by entry.
    rows.altitude.assign(n, qQNaN());
    rows.azimuth.assign(n, qQNaN());
    if (!site)
        return;
    for (size_t i = 0; i < n; ++i) {
        // Looks at the ticket at entries 0, 16384, 32768 and so on.
        if (i % CHECK_EVERY == 0)
            ticket.stopIfSuperseded();
        const size_t o = size_t(rows.objects[i]);
        const double ra = rows.source->ra[o], dec = rows.source->dec[o];
        if (std::isnan(ra) || std::isnan(dec))
            continue;
        const visibility::HorizontalPosition where =
            visibility::horizontal(ra, dec, site->latitude, site->longitudeEast, utc);
        rows.altitude[i] = where.altitude;
        rows.azimuth[i] = where.azimuth;
    }
}

// The numbers a numeric column sorts by, per entry.
std::vector<double> numericKeys(const CatalogueRows &rows, int column) {
    if (column == CatalogueTable::AltColumn)
        return rows.altitude;
    if (column == CatalogueTable::AzColumn)
        return rows.azimuth;
    const std::vector<double> &of =
        column == CatalogueTable::RaColumn ? rows.source->ra : rows.source->dec;
    // The catalogue's arrays go by position, so they are gathered by entry: objects {7, 2} gives
    // keys {ra[7], ra[2]}.
    std::vector<double> keys;
    keys.reserve(rows.objects.size());
    for (const int o : rows.objects)
        keys.push_back(of[size_t(o)]);
    return keys;
}

void sortShown(CatalogueRows &rows, int column, bool ascending, const LatestWork::Ticket &ticket) {
    if (numericColumn(column)) {
        // Unknown values (NaN) last in either order.
        const std::vector<double> keys = numericKeys(rows, column);
        // `shown` arrives in entry order, so equal keys keep the order of the records, not that of
        // an earlier sort.
        std::stable_sort(rows.shown.begin(), rows.shown.end(), [&](int a, int b) {
            const double x = keys[size_t(a)], y = keys[size_t(b)];
            // A known value goes before an unknown one and two unknowns count as equal. Plain
            // comparisons with NaN would break the consistent ordering the sort requires.
            // Descending, 3, NaN, 5 becomes 5, 3, NaN.
            if (std::isnan(x) || std::isnan(y))
                return !std::isnan(x) && std::isnan(y);
            // Descending swaps the operands instead of reversing the result, so ties keep their
            // order both ways.
            return ascending ? x < y : y < x;
        });
        return;
    }
    // Names as people read them: "M 2" before "M 10", case aside.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(rows.objects.size());
    // Collation is done once per entry, hidden ones included, so that the sort compares ready keys
    // and can index them by entry.
    for (size_t i = 0; i < rows.objects.size(); ++i) {
        if (i % CHECK_EVERY == 0)
            ticket.stopIfSuperseded();
        const catalogue::Obj &o = rows.source->objects.at(rows.objects[i]);
        keys.push_back(collator.sortKey(column == CatalogueTable::NameColumn ? o.NAME : o.common));
    }
    // The last look at the ticket before the sort, which doesn't check it.
    ticket.stopIfSuperseded();
    std::stable_sort(rows.shown.begin(), rows.shown.end(), [&](int a, int b) {
        const int c = keys[size_t(a)].compare(keys[size_t(b)]);
        return ascending ? c < 0 : c > 0;
    });
}

} // namespace

// Static, so it works from its arguments alone and not from the model's members. The steps depend
// on each other: the filter needs the altitudes, the sort needs the filtered entries, and `place`
// needs the final order.
std::shared_ptr<CatalogueRows> CatalogueTable::build(const Wanted &wanted,
                                                     const LatestWork::Ticket &ticket) {
    auto rows = std::make_shared<CatalogueRows>();
    // An empty catalogue stands in for a missing one, so `source` is never null in built rows.
    rows->source = wanted.source ? wanted.source : std::make_shared<catalogue::IndexedCatalogue>();
    if (wanted.pick) {
        rows->objects = wanted.pick(*rows->source, ticket);
    } else {
        // Without a pick, entry and catalogue position are the same number.
        rows->objects.resize(size_t(rows->source->objects.size()));
        std::iota(rows->objects.begin(), rows->objects.end(), 0);
    }
    placeRows(*rows, wanted.site, wanted.utc, ticket);
    // An object whose altitude is not known is never hidden.
    rows->shown.reserve(rows->objects.size());
    for (size_t i = 0; i < rows->objects.size(); ++i)
        if (!(wanted.aboveHorizonOnly && rows->altitude[i] < 0))
            rows->shown.push_back(int(i));
    if (wanted.sortColumn >= 0 && wanted.sortColumn < ColumnCount)
        sortShown(*rows, wanted.sortColumn, wanted.sortOrder == Qt::AscendingOrder, ticket);
    // The inverse of `shown`: with three entries and shown {2, 0}, place becomes {1, -1, 0}.
    rows->place.assign(rows->objects.size(), -1);
    for (size_t i = 0; i < rows->shown.size(); ++i)
        rows->place[size_t(rows->shown[i])] = int(i);
    return rows;
}

void CatalogueTable::show(std::shared_ptr<CatalogueRows> &rows, quint64 records) {
    // (The same records give the same objects; the size is compared for safety's sake.)
    if (records != shownRecords || rows->objects.size() != current->objects.size()) {
        beginResetModel();
        std::swap(current, rows);
        shownRecords = records;
        endResetModel();
        return;
    }
    // The same objects in another order or filter: the selection stays on its objects.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, because views may create persistent indexes in response to it.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before) {
        // The old rows turn the row into its entry, and the new rows turn that entry into its new
        // row.
        const int at = rows->place[size_t(entry(index.row()))];
        after.append(at < 0 ? QModelIndex() : this->index(at, index.column()));
    }
    std::swap(current, rows);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // With no rows, the last row would be -1.
    if (!current->shown.empty())
        Q_EMIT dataChanged(index(0, AltColumn), index(rowCount() - 1, AzColumn));
}
