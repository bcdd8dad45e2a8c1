#include "app/thismac/ThisMacFolderRow.h"

#include "app/kit/Look.h"
#include "app/kit/Symbol.h"
#include "app/thismac/FormSection.h"
#include "app/thismac/Pill.h"
#include "app/thismac/ThisMacView.h"
#include "client/async/TaskSlot.h"
#include "host/voda/VodaHostStatus.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

ThisMacFolderRow::ThisMacFolderRow(ThisMacView& view, const QString& id, QWidget* parent)
    : QWidget(parent), m_view(view),
      m_name(FormSection::plainLabel(QString(), QStringLiteral("folder-name"), false, this)),
      m_failed(new Pill(QStringLiteral("Sync failed"), Tone::failure, this)),
      m_path(FormSection::plainLabel(QString(), QStringLiteral("folder-path"), true, this)),
      m_appControl(new QCheckBox(QStringLiteral("App control"), this)),
      m_tavro(new QCheckBox(QStringLiteral("Tavro delegation"), this)),
      m_error(FormSection::plainLabel(QString(), QStringLiteral("folder-sync-error"), true, this))
{
    setObjectName(QStringLiteral("folder-") + id);
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 4, 0, 4);
    lines->setSpacing(6);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    showSymbol(*icon, QStringLiteral("folder"), 18);
    header->addWidget(icon);
    m_name->setFont(Look::scaled(m_name->font(), 1.05, QFont::DemiBold));
    header->addWidget(m_name);
    header->addStretch(1);
    m_failed->setObjectName(QStringLiteral("folder-sync-failed"));
    header->addWidget(m_failed);
    auto* forget = new QPushButton(QStringLiteral("Forget\u2026"), this);
    forget->setObjectName(QStringLiteral("folder-forget"));
    Look::makeBorderless(*forget);
    header->addWidget(forget);
    lines->addLayout(header);

    m_path->setFont(Look::monospace(m_path->font(), 0.85));
    Look::makeSecondary(*m_path);
    lines->addWidget(m_path);
    m_appControl->setObjectName(QStringLiteral("folder-app-control"));
    lines->addWidget(m_appControl);
    m_tavro->setObjectName(QStringLiteral("folder-tavro-delegation"));
    lines->addWidget(m_tavro);
    m_error->setFont(Look::scaled(m_error->font(), 0.85));
    FormSection::makeRed(*m_error);
    lines->addWidget(m_error);

    connect(forget, &QPushButton::clicked, this, [this] { m_view.askToForget(m_folder); });
    connect(m_appControl, &QCheckBox::clicked, this, [this](bool on) {
        {
            const QSignalBlocker quiet(m_appControl);
            m_appControl->setChecked(m_folder.appControl);
        }
        runDetached(m_view.turnAppControl(m_folder, on), QStringLiteral("Changing App control"));
    });
    connect(m_tavro, &QCheckBox::clicked, this, [this](bool on) {
        {
            const QSignalBlocker quiet(m_tavro);
            m_tavro->setChecked(m_folder.tavroDelegation);
        }
        runDetached(m_view.turnTavroDelegation(m_folder, on),
                    QStringLiteral("Changing Tavro delegation"));
    });
}

void ThisMacFolderRow::showStatus(const VodaHostFolderStatus& row)
{
    m_folder = row.folder;
    m_name->setText(m_folder.name);
    m_failed->setVisible(row.syncError.has_value());
    m_path->setText(m_folder.path);
    {
        const QSignalBlocker quiet(m_appControl);
        m_appControl->setChecked(m_folder.appControl);
    }
    {
        const QSignalBlocker quiet(m_tavro);
        m_tavro->setChecked(m_folder.tavroDelegation);
    }
    m_tavro->setEnabled(ThisMacView::canTurnTavroDelegation(m_folder));
    m_error->setText(row.syncError.value_or(QString()));
    m_error->setVisible(row.syncError.has_value());
}
