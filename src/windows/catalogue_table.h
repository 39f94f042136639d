#pragma once
// The rows of the catalogue window's table: each object with where it stands at the console's
// site (altitude and azimuth), sortable by any column and optionally without the objects below
// the horizon. A table model of its own rather than item widgets: the rows are prepared off the
// window thread (a million objects take a second to place and sort) and put in place in one
// step, and only the rows on the screen are ever turned into texts.
#include "frame/latest_work.h"
#include "sky/catalogue.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The console's site; angles in arcseconds, longitude east positive.
struct CatalogueSite {
    double latitude = 0;
    double longitudeEast = 0;
};

// The site of the parameters Lat and Long, or none when either text is no angle.
std::optional<CatalogueSite> catalogueSiteFromParams();

// The text colour of an object at ALTITUDE (arcseconds), for the ForegroundRole: grey below
// the horizon (dim red in the night view), the view's own colour otherwise (also when the altitude
// is not known). The catalogue and the observing list grey their rows alike.
QVariant horizonForeground(double altitude);

// What the table shows, worked out off the window thread: which objects of a catalogue, where
// they stand, and in which order.
struct CatalogueRows {
    catalogue::CataloguePtr source;
    std::vector<int> objects;              // positions in source->objects
    std::vector<double> altitude, azimuth; // per entry of objects, arcseconds; NaN: not known
    std::vector<int> shown;                // entries of objects as shown: filtered, then sorted
    std::vector<int> place;                // the row of each entry of objects, -1 when hidden
};

class CatalogueTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, RaColumn, DecColumn, AltColumn, AzColumn, CommonColumn, ColumnCount };
    // Chooses the objects to show; runs off the window thread and may end early through the
    // ticket when a newer choice supersedes it.
    using Pick = std::function<std::vector<int>(const catalogue::IndexedCatalogue &,
                                                const LatestWork::Ticket &)>;

    // REPORT receives what the work off the window thread throws.
    explicit CatalogueTable(const guard::TReporter *report, QObject *parent = nullptr);
    ~CatalogueTable() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Column -1 restores the order the records were given in (file or search order).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Replaces the rows by the objects of SOURCE that PICK chooses (all without PICK), keeping
    // the sort and the horizon switch; altitude and azimuth for SITE at UTC (none without a
    // site). The work runs off the window thread: the rows change when it is done, unless a
    // newer call came meanwhile.
    void setRecords(catalogue::CataloguePtr source, Pick pick,
                    const std::optional<CatalogueSite> &site, const QDateTime &utc);
    // Recomputes altitude and azimuth; the selection follows its object.
    void refreshHorizontal(const std::optional<CatalogueSite> &site, const QDateTime &utc);
    void setAboveHorizonOnly(bool on);
    void setHeaders(const QStringList &headers);
    // Work for the rows is waiting or running: what is shown is not yet what was last asked.
    bool busy() const;

    // The object shown in ROW.
    const catalogue::Obj &object(int row) const;
    // Altitude in arcseconds of the object shown in ROW; NaN when it is not known.
    double altitude(int row) const;

private:
    // What the rows are made from; copied into each piece of work.
    struct Wanted {
        catalogue::CataloguePtr source;
        Pick pick;
        std::optional<CatalogueSite> site;
        QDateTime utc;
        int sortColumn = -1;
        Qt::SortOrder sortOrder = Qt::AscendingOrder;
        bool aboveHorizonOnly = false;
        quint64 records = 0; // counts setRecords: rows of another count are a reset
    };
    static std::shared_ptr<CatalogueRows> build(const Wanted &wanted,
                                                const LatestWork::Ticket &ticket);
    // Asks for the rows of `wanted` off the window thread.
    void rebuild();
    // Puts ROWS in place of the shown ones: a reset for other records, otherwise a layout change
    // that keeps the selection on its objects.
    void show(std::shared_ptr<CatalogueRows> &rows, quint64 records);
    int entry(int row) const { return current->shown[size_t(row)]; }

    const guard::TReporter *report;
    LatestWork *work;
    Wanted wanted;
    std::shared_ptr<CatalogueRows> current;
    quint64 shownRecords = 0;
    QStringList headers;
};
