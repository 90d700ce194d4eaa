/*
 * Turns a report definition held as text records into a ReportDefinition. The first record must
 * describe the page, and each later record adds or updates one band, control or dataset. A record
 * is a name, a class in parentheses, and fields cut out between fixed marker characters whose
 * order differs by class. ReportParser::parse first collects the record names by class so that
 * references may point forward, then applies the header and each component through a short-lived
 * Impl. The Impl carries the record, its index and its name, and appends warnings to the
 * definition. References are checked against those names, the definition built so far and the
 * optional callbacks of the ParseContext.
 */
#include "reports/engine/parser.h"

#include <optional>

#include "reports/engine/conversion.h"

namespace os::reports {

namespace {

const QChar kGuilOpen(marker::LeftGuillemet);  // «
const QChar kA(marker::ACircumflex);           // â
const QChar kC(marker::CCedilla);              // Ç
const QChar kU(marker::UUmlaut);               // ü
const QChar kE(marker::EAcuteUpper);           // É
const QChar ke(marker::EAcute);                // é

// Compared without letter case, so names in records match whatever their case.
bool containsName(const QStringList& names, const QString& name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// Splits at the first dot into owner and name, trimming both; text without a dot gives an empty
// owner. An owner spelled Caller (any case) becomes the context's caller name when one is set,
// e.g. "Caller.DoPrint" with caller "Form1" gives {Form1, DoPrint}; further dots stay in the name.
ComponentRef splitRef(const QString& text, const QString& callerName)
{
    const QString t = text.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {QString(), t};
    ComponentRef r{t.left(dot).trimmed(), t.mid(dot + 1).trimmed()};
    if (!callerName.isEmpty() && r.owner.compare(QLatin1String("Caller"), Qt::CaseInsensitive) == 0)
        r.owner = callerName;
    return r;
}

// Name and class of a record: "name(class)...".
struct Head {
    QString name;
    QString cls;
};

// Without a parenthesis the whole trimmed record is the name and the class is empty, which
// parseComponent reports as a missing class.
Head headOf(const QString& record)
{
    const qsizetype open = record.indexOf(QLatin1Char('('));
    if (open < 0)
        return {record.trimmed(), QString()};
    return {record.left(open).trimmed(), markerField(record, QLatin1Char('('), QLatin1Char(')')).trimmed()};
}

}  // namespace

// Fallback used when the context has no database callback: the owner must be one of the listed
// names or empty, and the name one of the two listed, both compared without case, so a bare
// "FIBConfig" matches.
bool knownDatabase(const ComponentRef& ref)
{
    static const QStringList owners{QStringLiteral("IBMastData"), QStringLiteral("IBMD"), QString()};
    static const QStringList names{QStringLiteral("FIBDatabase"), QStringLiteral("FIBConfig")};
    return containsName(owners, ref.owner) && containsName(names, ref.name);
}

// Text between the first open and the first close character anywhere in the record, empty when
// either is missing or the close comes first; unlike Impl::opt it never warns.
QString markerField(const QString& record, QChar open, QChar close)
{
    const qsizetype o = record.indexOf(open);
    if (o < 0)
        return {};
    const qsizetype c = record.indexOf(close);
    if (c < 0 || c < o)
        return {};
    return record.mid(o + 1, c - o - 1);
}

// One record being applied: its text, index and component name, and the
// warnings it adds.
struct ReportParser::Impl {
    // References to the parser (for its context and name lists) and to the definition being built;
    // an Impl lives only for the call that handles one record.
    ReportParser& p;
    ReportDefinition& def;
    QString record;
    // Position of the record in the input, stored with each warning.
    int index;
    QString name;

    // Each warning carries the record index and is prefixed with the component name, e.g. "Title1:
    // warning - band 'X' not found".
    void warn(const QString& text) { def.warnings.push_back({index, name + QStringLiteral(": ") + text}); }

    // The field between two markers; nullopt when it is missing. A closing
    // marker before its opening one is a fault of the definition.
    std::optional<QString> opt(QChar open, QChar close)
    {
        // Both markers are searched from the start of the record, so only their first occurrences
        // count.
        const qsizetype o = record.indexOf(open);
        const qsizetype c = record.indexOf(close);
        if (o < 0 || c < 0)
            return std::nullopt;
        if (c < o) {
            warn(QStringLiteral("warning - marker '%1' before '%2'").arg(close, open));
            return std::nullopt;
        }
        return record.mid(o + 1, c - o - 1);
    }
    // Values keep their blanks (captions, leading texts); names are trimmed where used.
    QString field(QChar open, QChar close) { return opt(open, close).value_or(QString()); }
    // Overload for ASCII markers, widened to QChar.
    QString field(char open, char close) { return field(QLatin1Char(open), QLatin1Char(close)); }

    // Empty text leaves the event untouched. Otherwise the method is tried first as written when
    // it has an owner, then by its bare name, which then replaces the qualified one. Without a
    // hasHandler callback nothing can bind, so every non-empty event warns.
    void event(EventRef& e, const QString& raw)
    {
        const QString text = raw.trimmed();
        if (text.isEmpty())
            return;
        ComponentRef r = splitRef(text, p.ctx_.callerName);
        e.method = r;
        e.bound = false;
        const auto has = p.ctx_.hasHandler;
        if (has) {
            if (!r.owner.isEmpty() && has(r)) {
                e.bound = true;
            } else if (has(ComponentRef{QString(), r.name})) {
                e.method = ComponentRef{QString(), r.name};
                e.bound = true;
            }
        }
        if (!e.bound)
            warn(QStringLiteral("warning - event '%1' not found").arg(e.event));
    }

    // Resolution order: a qualified name the external-dataset callback accepts keeps its owner.
    // Otherwise a name found among the record names or defined datasets, or accepted by the
    // callback without owner, comes back without its owner, so "Caller.Orders" rejected qualified
    // but listed as a record gives {"", Orders}. Failure warns and gives nullopt.
    std::optional<ComponentRef> dataset(const QString& text)
    {
        const ComponentRef r = splitRef(text, p.ctx_.callerName);
        const auto ext = p.ctx_.hasExternalDataset;
        if (!r.owner.isEmpty() && ext && ext(r))
            return r;
        if (containsName(p.knownDatasets_, r.name) || def.findDataset(r.name))
            return ComponentRef{QString(), r.name};
        if (ext && ext(ComponentRef{QString(), r.name}))
            return ComponentRef{QString(), r.name};
        warn(QStringLiteral("warning - dataset not found"));
        return std::nullopt;
    }

    // Reads "dataset%field": "Orders%Total" links field Total of dataset Orders. With no '%', or a
    // leading one as in "%Total", there is no dataset part and only barcodes mark the link as
    // having no source. An unresolved dataset also sets noSource while keeping the field.
    DataLink dataLink(const QString& text, bool barcode)
    {
        DataLink link;
        const qsizetype pct = text.indexOf(QLatin1Char('%'));
        if (pct <= 0) {
            link.field = (pct == 0 ? text.mid(1) : text).trimmed();
            link.noSource = barcode;
            return link;
        }
        link.field = text.mid(pct + 1).trimmed();
        if (auto r = dataset(text.left(pct)))
            link.dataset = *r;
        else
            link.noSource = true;
        return link;
    }

    // Returns the trimmed name when it is a band record or already defined; otherwise it warns and
    // returns empty, so the caller stores no link.
    QString band(const QString& raw)
    {
        const QString text = raw.trimmed();
        if (text.isEmpty())
            return {};
        if (containsName(p.knownBands_, text) || def.findBand(text))
            return text;
        warn(QStringLiteral("warning - band '%1' not found").arg(text));
        return {};
    }

    // Flags are read by position as passed to flagAt: align to bottom, new column, new page and
    // has child, then the class-specific flags, then enabled and transparent. For a group, reprint
    // takes 5, enabled 6 and transparent 7, so next ends at 7, the count buildBand passes for
    // groups.
    void applyBandCommon(BandDef& b, const QString& font, const QString& color, const QString& flags,
                         int flagCount)
    {
        if (!font.isEmpty()) {
            b.font = fontFromText(font);
            b.fontSet = true;
        }
        // The band's current colour is passed as the fallback for unreadable text.
        if (!color.isEmpty())
            b.color = colorFromText(color, b.color);
        // An empty flag field leaves every flag as it was.
        if (flags.isEmpty())
            return;
        b.alignToBottom = flagAt(flags, 1);
        b.forceNewColumn = flagAt(flags, 2);
        b.forceNewPage = flagAt(flags, 3);
        b.hasChild = flagAt(flags, 4);
        int next = 5;
        if (b.cls == BandClass::Group)
            b.reprintOnNewPage = flagAt(flags, next++);
        if (b.cls == BandClass::SubDetail) {
            b.printBefore = flagAt(flags, next++);
            b.printIfEmpty = flagAt(flags, next++);
        }
        b.enabled = flagAt(flags, next++);
        // A flag string too short to hold the last flag leaves the band transparent.
        b.transparent = flagAt(flags, next, true);
        // The positions used must match the per-class count from buildBand: 6 for plain and child
        // bands, 7 for groups, 8 for subdetails.
        Q_ASSERT(next == flagCount);
    }

    // A band already defined under this name and class is updated in place, so a later record can
    // overwrite its fields; otherwise a new band is appended, even when a band of another class
    // has the name. The default type follows the class, and a plain band starts as a title until
    // its type field says otherwise. Always returns true; failed lookups only warn.
    bool buildBand(BandClass cls)
    {
        BandDef* b = def.findBand(name);
        if (!b || b->cls != cls) {
            def.bands.push_back(BandDef{});
            b = &def.bands.back();
            b->name = name;
            b->cls = cls;
            b->type = cls == BandClass::ChildBand ? BandType::Child
                      : cls == BandClass::Group   ? BandType::GroupHeader
                      : cls == BandClass::SubDetail ? BandType::SubDetail
                                                    : BandType::Title;
        }
        BandDef& band = *b;
        QString font, color, flags, after, before;
        // Height sits between '[' and ']' for every class, while the fields before it differ, e.g.
        // a subdetail reads footer, header, master band and dataset from "=f,h&m@ds[".
        const QString height = field('[', ']');
        switch (cls) {
        case BandClass::Band:
            if (const QString t = field('=', '['); !t.isEmpty())
                band.type = bandTypeFromName(t);
            font = field(']', '$');
            break;
        case BandClass::ChildBand:
            if (const QString t = field('=', '['); !t.isEmpty())
                band.parentBand = this->band(t);
            font = field(']', '$');
            break;
        case BandClass::Group:
            if (const QString t = field('=', '['); !t.isEmpty())
                band.footerBand = this->band(t);
            // A group's font ends at '#' because its expression follows between '#' and '$'.
            font = field(']', '#');
            if (auto e = opt(QLatin1Char('#'), QLatin1Char('$')); e && !e->trimmed().isEmpty())
                band.expression = e->trimmed();
            break;
        case BandClass::SubDetail:
            if (const QString t = field('=', ','); !t.isEmpty())
                band.footerBand = this->band(t);
            if (const QString t = field(',', '&'); !t.isEmpty())
                band.headerBand = this->band(t);
            if (const QString t = field('&', '@'); !t.isEmpty())
                band.masterBand = this->band(t);
            if (const QString t = field('@', '['); !t.isEmpty()) {
                if (auto r = dataset(t))
                    band.dataset = *r;
            }
            font = field(']', '$');
            break;
        }
        if (!height.isEmpty())
            band.height = intFromText(height, band.height);
        color = field('$', '{');
        flags = field('{', '}').trimmed();
        const int flagCount = cls == BandClass::Group ? 7 : cls == BandClass::SubDetail ? 8 : 6;
        applyBandCommon(band, font, color, flags, flagCount);
        // Only subdetails have a need-data event, between '}' and '%', which moves the start of
        // their after-print event to '%'.
        if (cls == BandClass::SubDetail) {
            event(band.onNeedData, field('}', '%'));
            after = field('%', '!');
        } else {
            after = field('}', '!');
        }
        before = field('!', '^');
        event(band.afterPrint, after);
        event(band.beforePrint, before);
        // Frame text runs from '^' to the kGuilOpen marker; blank text leaves the frame unchanged.
        if (const QString f = opt(QLatin1Char('^'), kGuilOpen).value_or(QString()).trimmed(); !f.isEmpty())
            band.frame = frameFromText(f);
        return true;
    }

    // Reuses a control with the same name and class, so repeated records update it; a new control
    // takes className from this record. The classes listed below start without auto size, and
    // images and shapes start at 105 by 105 until the record gives a size.
    ControlDef& control(ControlClass cls, const QString& className)
    {
        if (ControlDef* c = def.findControl(name); c && c->cls == cls)
            return *c;
        def.controls.push_back(ControlDef{});
        ControlDef& c = def.controls.back();
        c.name = name;
        c.cls = cls;
        c.className = className;
        if (cls == ControlClass::RichText || cls == ControlClass::DBRichText || cls == ControlClass::Image ||
            cls == ControlClass::Shape || cls == ControlClass::BarCode || cls == ControlClass::DBBarCode ||
            cls == ControlClass::QRCode)
            c.autoSize = false;
        if (cls == ControlClass::Image || cls == ControlClass::Shape) {
            c.width = 105;
            c.height = 105;
        }
        return c;
    }

    // The parent band lies between '=' and '@'; for expression controls "Band1&Total" also names a
    // master control after '&'. An unknown parent warns, except for images, which are then put on
    // the report itself. Position is "left,top" with 0 for a missing part; size is "WxH" with x in
    // either case, e.g. "120x40", while "120" sets only the width.
    void placement(ControlDef& c, bool image)
    {
        QString parent = field('=', '@').trimmed();
        if (c.cls == ControlClass::Expr) {
            const qsizetype amp = parent.indexOf(QLatin1Char('&'));
            if (amp >= 0) {
                c.masterControl = parent.mid(amp + 1).trimmed();
                parent = parent.left(amp).trimmed();
            }
        }
        if (!parent.isEmpty()) {
            if (containsName(p.knownBands_, parent) || def.findBand(parent))
                c.parentBand = parent;
            else if (image)
                c.parentBand.clear();  // placed on the report itself
            else
                warn(QStringLiteral("warning - band '%1' not found").arg(parent));
        }
        if (auto pos = opt(QLatin1Char('@'), QLatin1Char('[')); pos && !pos->trimmed().isEmpty()) {
            const QStringList parts = pos->split(QLatin1Char(','));
            c.left = intFromText(parts.value(0), 0);
            c.top = intFromText(parts.value(1), 0);
        }
        if (const QString size = field('[', ']'); !size.isEmpty()) {
            const QStringList parts = size.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
            c.width = intFromText(parts.value(0), c.width);
            if (parts.size() > 1)
                c.height = intFromText(parts.value(1), c.height);
        }
    }

    // Font between ']' and '#', alignment name between '#' and '$'; blank text keeps the current
    // values.
    void fontAndAlignment(ControlDef& c)
    {
        if (const QString f = field(']', '#'); !f.isEmpty()) {
            c.font = fontFromText(f);
            c.fontSet = true;
        }
        if (const QString a = field('#', '$'); !a.isEmpty())
            c.alignment = alignmentFromName(a);
    }

    void frame(ControlDef& c)
    {
        if (const QString f = opt(QLatin1Char('^'), kGuilOpen).value_or(QString()).trimmed(); !f.isEmpty())
            c.frame = frameFromText(f);
    }

    // Shared layout for text controls: '$'..'{' holds a mask or system-data text, '{'..'}' the
    // flags and '}'..'!' the content. The content is read raw by opt, so a label keeps its blanks
    // while data links and expressions are trimmed.
    bool buildTextControl(ControlClass cls, const QString& className)
    {
        ControlDef& c = control(cls, className);
        placement(c, false);
        fontAndAlignment(c);
        const QString f = field('$', '{');
        const QString flags = field('{', '}').trimmed();
        // A missing marker pair (nullopt) differs from an empty caption: an empty caption still
        // clears the label's text.
        const std::optional<QString> h = opt(QLatin1Char('}'), QLatin1Char('!'));
        const QString ht = h.value_or(QString()).trimmed();
        switch (cls) {
        case ControlClass::Label:
            if (h)
                c.text = *h;
            break;
        case ControlClass::DBText:
            if (!f.isEmpty())
                c.mask = f;
            if (!ht.isEmpty())
                c.data = dataLink(ht, false);
            break;
        case ControlClass::Memo:
        case ControlClass::RichText:
            // Each record for the same memo appends one line, because control() returns the
            // existing control.
            if (h)
                c.lines << *h;
            break;
        case ControlClass::DBRichText:
            if (!ht.isEmpty())
                c.data = dataLink(ht, false);
            break;
        case ControlClass::Expr:
            if (!f.isEmpty())
                c.mask = f;
            if (!ht.isEmpty())
                c.text = ht;
            break;
        case ControlClass::SysData:
            if (!f.isEmpty())
                c.text = f;
            if (!ht.isEmpty())
                c.sysData = systemDataFromName(ht);
            break;
        default:
            break;
        }
        // Flag positions differ by class: rich texts read only 2 and 5, system data skips 2, and
        // expressions put reset-after-print at 5, which moves enabled to 6.
        if (!flags.isEmpty()) {
            switch (cls) {
            case ControlClass::RichText:
            case ControlClass::DBRichText:
                c.autoStretch = flagAt(flags, 2);
                c.enabled = flagAt(flags, 5);
                break;
            case ControlClass::SysData:
                c.autoSize = flagAt(flags, 1);
                c.wordWrap = flagAt(flags, 3);
                c.transparent = flagAt(flags, 4);
                c.enabled = flagAt(flags, 5);
                break;
            case ControlClass::Expr:
                c.autoSize = flagAt(flags, 1);
                c.autoStretch = flagAt(flags, 2);
                c.wordWrap = flagAt(flags, 3);
                c.transparent = flagAt(flags, 4);
                c.resetAfterPrint = flagAt(flags, 5);
                c.enabled = flagAt(flags, 6);
                break;
            default:
                c.autoSize = flagAt(flags, 1);
                c.autoStretch = flagAt(flags, 2);
                c.wordWrap = flagAt(flags, 3);
                c.transparent = flagAt(flags, 4);
                c.enabled = flagAt(flags, 5);
                break;
            }
        }
        // Only these classes carry an on-print event, between '!' and '^'.
        if (cls == ControlClass::Label || cls == ControlClass::DBText || cls == ControlClass::Expr ||
            cls == ControlClass::SysData)
            event(c.onPrint, field('!', '^'));
        frame(c);
        return true;
    }

    // An unknown parent band places the image on the report; the picture file name lies between
    // '}' and '!'.
    bool buildImage(const QString& className)
    {
        ControlDef& c = control(ControlClass::Image, className);
        placement(c, true);
        if (const QString flags = field('{', '}').trimmed(); !flags.isEmpty()) {
            c.autoSize = flagAt(flags, 1);
            c.stretch = flagAt(flags, 2);
            c.center = flagAt(flags, 3);
            c.transparent = flagAt(flags, 4);
            c.enabled = flagAt(flags, 5);
        }
        if (const QString file = field('}', '!').trimmed(); !file.isEmpty())
            c.pictureFile = file;
        frame(c);
        return true;
    }

    // Pen, brush and shape name fill the slots that text controls use for font, alignment and
    // mask; only the enabled flag, at position 5, is read.
    bool buildShape(const QString& className)
    {
        ControlDef& c = control(ControlClass::Shape, className);
        placement(c, false);
        if (const QString pen = field(']', '#'); !pen.isEmpty())
            c.pen = penFromText(pen);
        if (const QString brush = field('#', '$'); !brush.isEmpty())
            c.brush = brushFromText(brush);
        if (const QString shape = field('$', '{'); !shape.isEmpty())
            c.shape = shapeFromName(shape);
        if (const QString flags = field('{', '}').trimmed(); !flags.isEmpty())
            c.enabled = flagAt(flags, 5);
        frame(c);
        return true;
    }

    // Bound barcodes hold a data link between '}' and '!' and their text from '!' to the kA
    // marker; unbound ones read their text straight from '}'. The ratio accepts a comma decimal,
    // so "2,5" gives 2.5, and unreadable text gives 2.0. The later marker pairs hold orientation,
    // text display, text position and a handler reference.
    bool buildBarcode(bool dataBound, const QString& className)
    {
        ControlDef& c = control(dataBound ? ControlClass::DBBarCode : ControlClass::BarCode, className);
        placement(c, false);
        fontAndAlignment(c);
        if (const QString type = field('$', '{'); !type.isEmpty())
            c.barcode.type = barTypeFromName(type);
        if (const QString flags = field('{', '}').trimmed(); !flags.isEmpty()) {
            // Auto size and stretch are written to both the barcode settings and the control
            // itself.
            c.barcode.autoSize = c.autoSize = flagAt(flags, 1);
            c.barcode.autoWidth = flagAt(flags, 2);
            c.barcode.stretch = c.stretch = flagAt(flags, 3);
            c.enabled = flagAt(flags, 4);
        }
        if (dataBound) {
            if (const QString link = field('}', '!'); !link.isEmpty())
                c.data = dataLink(link, true);
            if (auto t = opt(QLatin1Char('!'), kA))
                c.text = t->trimmed();
        } else if (auto t = opt(QLatin1Char('}'), kA)) {
            c.text = t->trimmed();
        }
        if (auto r = opt(kA, kC)) {
            bool ok = false;
            QString t = r->trimmed();
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            const double v = t.toDouble(&ok);
            c.barcode.ratio = ok ? v : 2.0;
        }
        if (const QString o = field(kC, kU); !o.isEmpty())
            c.barcode.orientation = barOrientationFromName(o);
        if (const QString s = field(kU, kE); !s.isEmpty())
            c.barcode.textShow = textShowFromName(s);
        if (auto tp = opt(kE, ke))
            c.barcode.textPosition = tp->trimmed();
        if (const QString m = opt(ke, QLatin1Char('^')).value_or(QString()).trimmed(); !m.isEmpty())
            c.barcode.method = splitRef(m, p.ctx_.callerName);
        // Set on every barcode record, whatever its fields say.
        c.barcode.checksumModulo10 = true;
        frame(c);
        return true;
    }

    // Size goes to both the code and the control, with the code's current size as the fallback.
    // The image control named between ']' and '#' must be a non-band, non-dataset record or an
    // already defined control, else a warning is added. The module size between kA and kC passes 1
    // as its fallback.
    bool buildQRCode(const QString& className)
    {
        ControlDef& c = control(ControlClass::QRCode, className);
        // The code draws into an image control; its own place is read only.
        if (auto pos = opt(QLatin1Char('@'), QLatin1Char('[')); pos && !pos->trimmed().isEmpty()) {
            const QStringList parts = pos->split(QLatin1Char(','));
            c.left = intFromText(parts.value(0), 0);
            c.top = intFromText(parts.value(1), 0);
        }
        if (const QString size = field('[', ']'); !size.isEmpty()) {
            const QStringList parts = size.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
            c.qr.width = c.width = intFromText(parts.value(0), c.qr.width);
            if (parts.size() > 1)
                c.qr.height = c.height = intFromText(parts.value(1), c.qr.height);
        }
        if (const QString image = field(']', '#').trimmed(); !image.isEmpty()) {
            if (containsName(p.knownControls_, image) || def.findControl(image))
                c.qr.imageControl = image;
            else
                warn(QStringLiteral("warning - image '%1' not found").arg(image));
        }
        if (const QString flags = field('{', '}').trimmed(); !flags.isEmpty())
            c.qr.stretch = c.stretch = flagAt(flags, 1);
        if (auto t = opt(QLatin1Char('}'), kA))
            c.text = t->trimmed();
        if (auto m = opt(kA, kC))
            c.qr.moduleSize = intFromText(*m, 1);
        if (const QString o = field(kC, kU); !o.isEmpty())
            c.qr.orientation = codeOrientationFromName(o);
        return true;
    }

    // Reuses a dataset by name whatever its class, then sets the class. The source between '=' and
    // '[' is an id when it reads as a non-negative integer ("42" gives id 42 and no file);
    // otherwise it is a file name with id -1, so "-3" becomes a file.
    bool buildDataset(DatasetClass cls)
    {
        DatasetDef* d = def.findDataset(name);
        if (!d) {
            def.datasets.push_back(DatasetDef{});
            d = &def.datasets.back();
            d->name = name;
        }
        d->cls = cls;
        if (const QString sql = field('=', '[').trimmed(); !sql.isEmpty()) {
            d->sqlSource = sql;
            bool ok = false;
            const int id = sql.toInt(&ok);
            d->sqlId = ok && id >= 0 ? id : -1;
            d->sqlFile = d->sqlId >= 0 ? QString() : sql;
        }
        if (const QString db = field('[', ']').trimmed(); !db.isEmpty()) {
            const ComponentRef r = splitRef(db, p.ctx_.callerName);
            // The context's database callback, when set, takes the place of the fixed lists in
            // knownDatabase.
            const bool found = p.ctx_.hasDatabase ? p.ctx_.hasDatabase(r) : knownDatabase(r);
            if (found)
                d->database = r;
            else
                warn(QStringLiteral("warning - database not found"));
        }
        if (const QString flags = field('{', '}').trimmed(); !flags.isEmpty()) {
            d->master = flagAt(flags, 1);
            d->autoCalcFields = flagAt(flags, 2);
            d->openAtOnce = flagAt(flags, 3);
            // A dataset flagged master replaces the page's master dataset, including one set by
            // the header; when several are flagged, the last record wins.
            if (d->master)
                def.page.masterDataset = ComponentRef{QString(), name};
        }
        return true;
    }
};

// Only stores the context; parse() fills the name lists.
ReportParser::ReportParser(ParseContext context) : ctx_(std::move(context)) {}

// Returns ok only when the first record is a valid page header; otherwise no component is read.
// Components follow from index 1 in order, each record's index doubling as its warning index.
// Their return values are ignored, so unknown or skipped records only leave warnings.
ReportParser::Result ReportParser::parse(const QStringList& records)
{
    // Names of what the definition itself holds, so that references may
    // point to records further down.
    knownDatasets_.clear();
    knownBands_.clear();
    knownControls_.clear();
    for (const QString& raw : records) {
        const QString r = raw.trimmed();
        // Blank records and those starting with '#' are skipped here, as they are by the header
        // and component parsers.
        if (r.isEmpty() || r.startsWith(QLatin1Char('#')))
            continue;
        const Head h = headOf(r);
        // Classification uses exact class names; every other record, the header included, counts
        // as a control name.
        if (h.cls == QLatin1String("TpFIBDataSet") || h.cls == QLatin1String("TQuery"))
            knownDatasets_ << h.name;
        else if (h.cls == QLatin1String("TQRBand") || h.cls == QLatin1String("TQRChildBand") ||
                 h.cls == QLatin1String("TQRGroup") || h.cls == QLatin1String("TQRSubDetail"))
            knownBands_ << h.name;
        else
            knownControls_ << h.name;
    }

    Result result;
    // Once the header is accepted, ok is true whatever warnings the components add.
    if (records.isEmpty() || !parseHeader(records.front(), result.definition, 0))
        return result;
    result.ok = true;
    for (int i = 1; i < records.size(); ++i)
        parseComponent(records.at(i), result.definition, i);

    // Setting a child band's parent switches the parent's HasChild on.
    for (const BandDef& b : result.definition.bands)
        if (b.cls == BandClass::ChildBand && !b.parentBand.isEmpty())
            if (BandDef* parent = result.definition.findBand(b.parentBand))
                parent->hasChild = true;
    return result;
}

bool ReportParser::parseHeader(const QString& text, ReportDefinition& def, int recordIndex)
{
    const QString record = text.trimmed();
    if (record.isEmpty() || record.startsWith(QLatin1Char('#')))
        return false;
    const Head h = headOf(record);
    if (h.cls != QLatin1String("TQuickRep"))
        return false;
    Impl r{*this, def, record, recordIndex, h.name};
    ReportPage& pg = def.page;
    pg.name = h.name;

    if (const QString m = r.field('=', '&').trimmed(); !m.isEmpty()) {
        if (auto ref = r.dataset(m))
            pg.masterDataset = *ref;
    }
    if (const QString o = r.field('&', '@'); !o.isEmpty())
        pg.orientation = orientationFromName(o);
    if (const QString s = r.field('@', '['); !s.isEmpty())
        pg.paperSize = paperSizeFromName(s);
    if (const QString s = r.field('[', ','); !s.isEmpty()) {
        const QStringList wl = s.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
        pg.pageWidth = intFromText(wl.value(0), pg.pageWidth);
        if (wl.size() > 1)
            pg.pageLength = intFromText(wl.value(1), pg.pageLength);
    }
    // With "[2100x2970,100x120,50x60]" the size field is "2100x2970" and the margins are left 100,
    // right 120, top 50 and bottom 60; without the second pair, top and bottom become 100.
    if (const QString s = r.field(',', ']'); !s.isEmpty()) {
        const QStringList pairs = s.split(QLatin1Char(','));
        const QStringList lr = pairs.value(0).split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
        pg.leftMargin = intFromText(lr.value(0), pg.leftMargin);
        pg.rightMargin = intFromText(lr.value(1), pg.rightMargin);
        if (pairs.size() > 1) {
            const QStringList tb = pairs.value(1).split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
            pg.topMargin = intFromText(tb.value(0), pg.topMargin);
            pg.bottomMargin = intFromText(tb.value(1), pg.bottomMargin);
        } else {
            pg.topMargin = 100;
            pg.bottomMargin = 100;
        }
    }
    if (const QString f = r.field(']', '#'); !f.isEmpty())
        pg.font = fontFromText(f);
    if (const QString c = r.field('#', '{'); !c.isEmpty())
        pg.columns = std::max(1, intFromText(c, pg.columns));
    // Only the first character counts: "1" turns printing of an empty report on, anything else
    // turns it off.
    if (const QString e = r.field('{', '}'); !e.isEmpty())
        pg.printIfEmpty = e.startsWith(QLatin1Char('1'));
    if (auto t = r.opt(QLatin1Char('}'), QLatin1Char('!')))
        pg.title = t->trimmed();
    r.event(pg.afterPreview, r.field('!', '|'));
    r.event(pg.afterPrint, r.field('|', '<'));
    r.event(pg.beforePrint, r.field('<', '>'));
    r.event(pg.onEndPage, r.field('>', '\\'));
    r.event(pg.onNeedData, r.field('\\', '?'));
    r.event(pg.onPreview, r.field('?', '/'));
    r.event(pg.onStartPage, r.field('/', '^'));
    if (const QString f = r.field(QLatin1Char('^'), kGuilOpen); !f.isEmpty())
        pg.frame = frameFromText(f);
    if (const QString b = r.field(kGuilOpen, QLatin1Char('~')).trimmed(); !b.isEmpty())
        pg.backgroundImage = b;
    return true;
}

// Dispatches on the class name, matched exactly except for the two barcode-type names compared
// without case. Two recognised classes are skipped silently with false; any other class adds a
// warning.
bool ReportParser::parseComponent(const QString& text, ReportDefinition& def, int recordIndex)
{
    const QString record = text.trimmed();
    if (record.isEmpty() || record.startsWith(QLatin1Char('#')))
        return false;
    const Head h = headOf(record);
    Impl r{*this, def, record, recordIndex, h.name};
    if (h.cls.isEmpty()) {
        r.warn(QStringLiteral("warning - class not given"));
        return false;
    }
    const QString& c = h.cls;
    if (c == QLatin1String("TQRBand"))
        return r.buildBand(BandClass::Band);
    if (c == QLatin1String("TQRChildBand"))
        return r.buildBand(BandClass::ChildBand);
    if (c == QLatin1String("TQRGroup"))
        return r.buildBand(BandClass::Group);
    if (c == QLatin1String("TQRSubDetail"))
        return r.buildBand(BandClass::SubDetail);
    if (c == QLatin1String("TQRLabel"))
        return r.buildTextControl(ControlClass::Label, c);
    if (c == QLatin1String("TQRDBText"))
        return r.buildTextControl(ControlClass::DBText, c);
    if (c == QLatin1String("TQRMemo"))
        return r.buildTextControl(ControlClass::Memo, c);
    if (c == QLatin1String("TQRExpr"))
        return r.buildTextControl(ControlClass::Expr, c);
    if (c == QLatin1String("TQRSysData"))
        return r.buildTextControl(ControlClass::SysData, c);
    if (c == QLatin1String("TQRRichText"))
        return r.buildTextControl(ControlClass::RichText, c);
    if (c == QLatin1String("TQRDBRichText"))
        return r.buildTextControl(ControlClass::DBRichText, c);
    if (c == QLatin1String("TQRImage"))
        return r.buildImage(c);
    if (c == QLatin1String("TQRShape"))
        return r.buildShape(c);
    if (c.compare(QLatin1String("TQRBarCode"), Qt::CaseInsensitive) == 0)
        return r.buildBarcode(false, c);
    if (c == QLatin1String("TQRDBBarCode"))
        return r.buildBarcode(true, c);
    if (c.compare(QLatin1String("TBarcode2D_QRCode"), Qt::CaseInsensitive) == 0)
        return r.buildQRCode(c);
    if (c == QLatin1String("TpFIBDataSet"))
        return r.buildDataset(DatasetClass::FIBDataSet);
    if (c == QLatin1String("TQuery"))
        return r.buildDataset(DatasetClass::Query);
    if (c == QLatin1String("TRxMemoryData") || c == QLatin1String("TField"))
        return false;
    r.warn(QStringLiteral("warning - unknown class '%1'").arg(c));
    return false;
}

// Runs without parse()'s name collection, so references resolve only against what def already
// holds and the context callbacks; warnings get index 0.
bool BuildReportHeader(const QString& record, ReportDefinition& def, const ParseContext& context)
{
    ReportParser p(context);
    return p.parseHeader(record, def, 0);
}

// A fresh parser per call means names from earlier records are known only through what they
// already added to def.
bool BuildReportComponent(ReportDefinition& def, const QString& record, const ParseContext& context,
                          int recordIndex)
{
    ReportParser p(context);
    return p.parseComponent(record, def, recordIndex);
}

}  // namespace os::reports
