/*
 * Draws the connection screen as two alternative views, a form to connect and a view of the
 * existing connection, both built once in the constructor. Input goes to a
 * ResearchConnectionSettings object, whose changed signal runs redraw, and redraw copies the whole
 * state back into the widgets. Since each keystroke makes that round trip, the setters used in
 * redraw must not disturb a field being edited or set off further signals. The rows of linked
 * projects are the exception to the fixed layout: they are built anew on each redraw.
 */
#include "app/research/ResearchConnectionSettingsWidget.h"

#include "app/kit/Confirmation.h"
#include "app/kit/FormLook.h"
#include "app/kit/FormPage.h"
#include "app/kit/LabelFor.h"
#include "app/kit/ScrollingPage.h"
#include "app/kit/Symbol.h"
#include "app/research/ResearchLook.h"
#include "app/research/ResearchOptionsWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

void setIfChanged(QLineEdit* edit, const QString& text)
{
    // Typing sends the text to the settings and comes straight back through redraw.
    // QLineEdit::setText would move the cursor to the end, so a letter put into the middle of an
    // address would throw the cursor out of place; equal text is therefore left alone.
    if (edit->text() == text)
        return;
    const QSignalBlocker quiet(edit);
    edit->setText(text);
}

QLabel* value(const QString& name)
{
    QLabel* label = ResearchLook::secondary(QString());
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QWidget* row(const QString& label, QWidget* shown)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* title = ResearchLook::plain(label);
    layout->addWidget(title);
    // The value takes all the spare width, so texts that are aligned right line up at the edge of
    // the section.
    layout->addWidget(shown, 1);
    labelFor(*title, *shown);
    return line;
}

} // namespace

ResearchConnectionSettingsWidget::ResearchConnectionSettingsWidget(const ResearchRequest& context,
                                                                   QWidget* parent)
    : QWidget(parent), m_settings(new ResearchConnectionSettings(context.api, this)),
      m_openUrl(context.openUrl), m_form(new QWidget)
{
    setObjectName(QStringLiteral("research-connection"));
    QBoxLayout* column = nullptr;
    // The call sets column through its reference parameter, so nothing can be added to the page
    // before it.
    QWidget* page = formPage(m_settings->activity(), m_form, column, FormHeight::fitted);
    auto* refresh =
        new QPushButton(symbol(QStringLiteral("arrow.clockwise")), QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("vantry-refresh"));
    connect(refresh, &QPushButton::clicked, m_settings, &ResearchConnectionSettings::reload);
    column->addWidget(refresh, 0, Qt::AlignRight);
    auto* spinner = new QProgressBar;
    // A range from 0 to 0 makes Qt show a moving bar without a percentage, as the length of the
    // wait is unknown.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumHeight(6);
    m_waiting = spinner;
    column->addWidget(m_waiting);
    m_connect = connectForm();
    column->addWidget(m_connect);
    m_connected = connectedView(context);
    column->addWidget(m_connected);
    fillWith(this, page);
    // redraw uses the member widgets that connectForm and connectedView create, so both must have
    // run before this connection and the first redraw.
    connect(m_settings, &ResearchConnectionSettings::changed, this,
            &ResearchConnectionSettingsWidget::redraw);
    redraw();
    m_settings->reload();
}

QWidget* ResearchConnectionSettingsWidget::connectForm()
{
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    m_intro = ResearchLook::secondary(QString());
    m_intro->setObjectName(QStringLiteral("vantry-intro"));
    column->addWidget(m_intro);
    QBoxLayout* rows = nullptr;
    QGroupBox* box = ResearchLook::section(QString(), rows);
    m_formHeader = ResearchLook::plain(QString());
    m_formHeader->setObjectName(QStringLiteral("vantry-form-header"));
    QFont bold = m_formHeader->font();
    bold.setBold(true);
    m_formHeader->setFont(bold);
    rows->addWidget(m_formHeader);
    m_url = new QLineEdit;
    m_url->setObjectName(QStringLiteral("vantry-url"));
    m_url->setPlaceholderText(QStringLiteral("https://vantry.example.com"));
    rows->addWidget(m_url);
    m_key = new QLineEdit;
    m_key->setObjectName(QStringLiteral("vantry-key"));
    m_key->setPlaceholderText(QStringLiteral("API key"));
    m_key->setEchoMode(QLineEdit::Password);
    rows->addWidget(m_key);
    auto* buttons = new QHBoxLayout;
    // The button has no text yet; redraw gives it "Connect" or "Save" depending on whether a
    // connection is being replaced.
    m_connectButton = new QPushButton;
    m_connectButton->setObjectName(QStringLiteral("vantry-connect"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("vantry-cancel"));
    buttons->addWidget(m_connectButton);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    rows->addLayout(buttons);
    rows->addWidget(ResearchLook::caption(
        QStringLiteral("In Vantry: Agents \u2192 API keys, with permission to dispatch research. "
                       "Velquarin checks the key before saving it and never shows it again or "
                       "gives it to an agent.")));
    column->addWidget(box);
    QBoxLayout* about = nullptr;
    column->addWidget(ResearchLook::section(QStringLiteral("What is Vantry?"), about));
    about->addWidget(ResearchLook::caption(QStringLiteral(
        "Vantry is a self-hosted project notebook for your assistants. You create research tasks "
        "in it; Velquarin runs each one here until it is done, in a private chat that keeps its "
        "files.")));

    // textEdited reports the person's edits and not setText, so filling the fields from redraw
    // does not feed back into the settings.
    connect(m_url, &QLineEdit::textEdited, m_settings, &ResearchConnectionSettings::setUrl);
    connect(m_key, &QLineEdit::textEdited, m_settings, &ResearchConnectionSettings::setKey);
    connect(m_connectButton, &QPushButton::clicked, m_settings,
            &ResearchConnectionSettings::startConnect);
    connect(m_cancel, &QPushButton::clicked, m_settings,
            &ResearchConnectionSettings::cancelReplacing);
    return form;
}

QWidget* ResearchConnectionSettingsWidget::connectedView(const ResearchRequest& context)
{
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    m_message = ResearchLook::red(QString());
    m_message->setObjectName(QStringLiteral("vantry-message"));
    column->addWidget(m_message);

    QBoxLayout* notebook = nullptr;
    column->addWidget(ResearchLook::section(QStringLiteral("Your Vantry"), notebook));
    m_address = value(QStringLiteral("vantry-address"));
    notebook->addWidget(row(QStringLiteral("Vantry"), m_address));
    m_open = ResearchLook::link(QStringLiteral("Open Vantry"), QStringLiteral("vantry-open"),
                                QStringLiteral("globe"));
    connect(m_open, &QPushButton::clicked, this, [this] {
        // The link is worked out at the click, not when the button is built, because the address
        // is unknown then and can change with each reload.
        if (const std::optional<QUrl> link = m_settings->notebookLink())
            m_openUrl(*link);
    });
    notebook->addWidget(m_open);
    m_status = value(QStringLiteral("vantry-status"));
    notebook->addWidget(row(QStringLiteral("Status"), m_status));
    m_enabled = new QCheckBox(QStringLiteral("Run research"));
    m_enabled->setObjectName(QStringLiteral("vantry-enabled"));
    // The switch shows the new position only after the reload that follows the write.
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) {
        // Qt has already flipped the box when clicked arrives, so it is flipped back. From off, a
        // click gives on = true: the box returns to unchecked and switchResearch(true) is sent. If
        // the write fails, the box already shows the old position.
        const QSignalBlocker quiet(m_enabled);
        m_enabled->setChecked(!on);
        m_settings->switchResearch(on);
    });
    notebook->addWidget(m_enabled);
    auto* test = new QPushButton(QStringLiteral("Test connection"));
    test->setObjectName(QStringLiteral("vantry-test"));
    connect(test, &QPushButton::clicked, m_settings, &ResearchConnectionSettings::startTest);
    notebook->addWidget(test, 0, Qt::AlignLeft);

    QBoxLayout* hours = nullptr;
    column->addWidget(ResearchLook::section(QStringLiteral("Model and hours"), hours));
    // The options widget keeps these two callbacks, and the settings object may be deleted before
    // it when this widget is torn down. The QPointer then turns null, so saving does nothing and
    // reading gives an empty record.
    const QPointer<ResearchConnectionSettings> settings = m_settings;
    hours->addWidget(new ResearchOptionsWidget(
        context.chatList, context.timeZone,
        [settings](const QJsonObject& options) {
            if (settings)
                settings->saveOptions(options);
        },
        [settings] { return settings ? settings->connection() : Record(); }));

    QBoxLayout* projects = nullptr;
    column->addWidget(ResearchLook::section(QStringLiteral("Vantry projects"), projects));
    // This layout stays empty here; redrawLinks fills it and clears it again, so nothing else
    // should be added to it.
    m_links = new QVBoxLayout;
    m_links->setContentsMargins(0, 0, 0, 0);
    projects->addLayout(m_links);
    m_slug = new QLineEdit;
    m_slug->setObjectName(QStringLiteral("vantry-slug"));
    m_slug->setPlaceholderText(QStringLiteral("Vantry project slug"));
    // No label stands beside this field, so the placeholder also serves as its name for screen
    // readers.
    m_slug->setAccessibleName(m_slug->placeholderText());
    projects->addWidget(m_slug);
    m_project = FormLook::picker();
    m_project->setObjectName(QStringLiteral("vantry-project"));
    projects->addWidget(row(QStringLiteral("Your project"), m_project));
    m_link = new QPushButton(QStringLiteral("Link project"));
    m_link->setObjectName(QStringLiteral("vantry-link"));
    projects->addWidget(m_link, 0, Qt::AlignLeft);
    projects->addWidget(ResearchLook::caption(QStringLiteral(
        "Research from a linked Vantry project can publish chosen files into your project.")));
    connect(m_slug, &QLineEdit::textEdited, m_settings, &ResearchConnectionSettings::setSlug);
    // activated fires when the person picks an entry and not when redraw sets the index, so
    // rebuilding the list leaves the chosen project alone. The first entry carries an empty id,
    // which makes canLink false and turns the link button off.
    connect(m_project, &QComboBox::activated, this,
            [this](int index) { m_settings->setProject(m_project->itemData(index).toString()); });
    connect(m_link, &QPushButton::clicked, m_settings, &ResearchConnectionSettings::linkProject);

    QBoxLayout* ends = nullptr;
    column->addWidget(ResearchLook::section(QString(), ends));
    auto* change = new QPushButton(QStringLiteral("Change Vantry or key"));
    change->setObjectName(QStringLiteral("vantry-change"));
    connect(change, &QPushButton::clicked, m_settings, &ResearchConnectionSettings::beginReplacing);
    ends->addWidget(change, 0, Qt::AlignLeft);
    QPushButton* disconnectButton = ResearchLook::destructive(QStringLiteral("Disconnect Vantry"),
                                                              QStringLiteral("vantry-disconnect"));
    connect(disconnectButton, &QPushButton::clicked, this,
            &ResearchConnectionSettingsWidget::askDisconnect);
    ends->addWidget(disconnectButton, 0, Qt::AlignLeft);
    return view;
}

void ResearchConnectionSettingsWidget::redraw()
{
    m_form->setEnabled(!m_settings->busy());
    // At most one of the two views is visible. Before the first answer neither is; afterwards an
    // empty connection, or one being replaced, shows the form, and any other shows the connected
    // view.
    const bool answered = m_settings->state().has_value();
    m_waiting->setVisible(!answered && !m_settings->busy());
    const bool connected = m_settings->showsConnected();
    m_connect->setVisible(answered && !connected);
    m_connected->setVisible(connected);

    m_intro->setText(m_settings->intro());
    m_intro->setVisible(!m_settings->intro().isEmpty());
    m_formHeader->setText(m_settings->formHeader());
    // These two also carry changes made by the settings: the address filled in when replacing
    // begins, and the key emptied by a connect attempt or a cancel.
    setIfChanged(m_url, m_settings->url());
    setIfChanged(m_key, m_settings->key());
    m_connectButton->setText(m_settings->connectLabel());
    m_connectButton->setEnabled(m_settings->canConnect());
    m_cancel->setVisible(m_settings->replacing());

    // The connected view is filled even while hidden. Without an answer the record is empty, so
    // this needs no case of its own.
    const Record connection = m_settings->connection();
    const QString message = connection.text(QStringLiteral("message"));
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_address->setText(connection.text(QStringLiteral("url")));
    m_open->setVisible(m_settings->notebookLink().has_value());
    m_status->setText(ResearchConnectionSettings::status(connection));
    {
        // Signals are blocked so that showing the stored position is not taken for a change.
        const QSignalBlocker quiet(m_enabled);
        m_enabled->setChecked(connection.flag(QStringLiteral("enabled")));
    }
    setIfChanged(m_slug, m_settings->slug());
    {
        // The list is rebuilt whole, since the projects come with each answer. Clearing and
        // refilling moves the current index, and the blocker keeps those steps from being
        // signalled.
        const QSignalBlocker quiet(m_project);
        m_project->clear();
        m_project->addItem(QStringLiteral("Choose a project"), QString());
        const QList<Record> projects =
            m_settings->state() ? m_settings->state()->records(QStringLiteral("projects"))
                                : QList<Record>();
        for (const Record& project : projects)
            m_project->addItem(project.text(QStringLiteral("name")),
                               project.text(QStringLiteral("id")));
        // findData gives the position of the chosen id, or -1 if it is not listed, and max turns
        // -1 into 0, the "Choose a project" entry. With projects a and b listed in that order, a
        // chosen b gives index 2 because the first entry counts too.
        m_project->setCurrentIndex(std::max(0, m_project->findData(m_settings->project())));
    }
    m_link->setEnabled(m_settings->canLink());
    redrawLinks();
}

void ResearchConnectionSettingsWidget::redrawLinks()
{
    // Clearing comes before the test for an answer, so old rows cannot remain and repeated redraws
    // do not pile up duplicates.
    ResearchLook::clear(m_links);
    if (!m_settings->state())
        return;
    for (const Record& link : m_settings->state()->records(QStringLiteral("links"))) {
        const QString slug = link.text(QStringLiteral("slug"));
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(ResearchLook::plain(slug));
        QLabel* name = ResearchLook::secondary(link.text(QStringLiteral("name")));
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(name, 1);
        auto* unlink = new QPushButton(QStringLiteral("Unlink"));
        // The slug makes the object name differ from link to link, so one row's button can be
        // found by name.
        unlink->setObjectName(QStringLiteral("vantry-unlink-") + slug);
        unlink->setFlat(true);
        // The slug is captured by value because the loop's record is gone by the time the button
        // is clicked.
        connect(unlink, &QPushButton::clicked, m_settings,
                [settings = m_settings, slug] { settings->unlink(slug); });
        layout->addWidget(unlink);
        m_links->addWidget(line);
    }
}

void ResearchConnectionSettingsWidget::askDisconnect()
{
    const Confirmation asked = confirmation(
        QStringLiteral("vantry-disconnect-confirm"), QStringLiteral("Disconnect your Vantry?"),
        QStringLiteral("Research running from it stops now. Your runs, their chats and files stay "
                       "here; Velquarin forgets the key."),
        QStringLiteral("Disconnect"), QStringLiteral("vantry-disconnect-confirmed"), this);
    // open() returns at once without waiting for a choice, so the request hangs on the confirming
    // button's click. Closing the box any other way sends nothing from here.
    connect(asked.action, &QPushButton::clicked, m_settings,
            &ResearchConnectionSettings::disconnectNotebook);
    asked.box->open();
}
