// The update check against a real HTTPS server on this machine: Python's http.server behind a
// certificate made for the test, manifests signed with a key made for the test by the maker's tool.
#include "presentation/tools/update_check.h"
#include "shell_test_support.h"

#include "app/app_paths.h"
#include "app/build_services.h"
#include "app/settings.h"
#include "application/auth/auth_records.h"
#include "application/auth/auth_session.h"
#include "application/auth/auth_settings.h"
#include "application/authorization/authorized_services.h"
#include "application/maintenance/maintenance_api.h"
#include "application/updates/update_service.h"
#include "presentation/main_window.h"
#include "support/maintenance_stub.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace almacenario {
namespace {

// Serves one folder over TLS, with special behaviour for some paths. A path starting with /hang
// gets no answer for 30 s; /go/ redirects to the target in its query; /slow/ sends 60 pieces of
// 1000 bytes, 0.1 s apart, about 6 s in all; /endless/ sends 256 blocks of 8192 bytes, 2 MiB,
// without announcing a length. Every GET adds its path and User-Agent to agents.log. The system
// picks the port, and the script writes it under a temporary name and then renames the file, so a
// reader never sees half a number.
const char* const SERVER_SCRIPT = R"PY(
import http.server, os, socket, ssl, sys, time, urllib.parse
root, certificate, key, port_file = sys.argv[1:5]

class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        with open(os.path.join(root, "agents.log"), "a") as log:
            log.write(self.path + " " + self.headers.get("User-Agent", "") + "\n")
        url = urllib.parse.urlsplit(self.path)
        if url.path.startswith("/hang"):
            time.sleep(30)
            return
        if url.path.startswith("/go/"):
            self.send_response(302)
            self.send_header("Location", urllib.parse.parse_qs(url.query)["to"][0])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if url.path.startswith("/slow/"):
            self.send_response(200)
            self.send_header("Content-Length", "60000")
            self.end_headers()
            try:
                for _ in range(60):
                    self.wfile.write(b"s" * 1000)
                    self.wfile.flush()
                    time.sleep(0.1)
            except OSError:
                pass
            return
        if url.path.startswith("/endless/"):
            self.send_response(200)
            self.end_headers()  # no length: the body ends when the server closes
            for _ in range(256):
                self.wfile.write(b"\0" * 8192)
            return
        path = os.path.join(root, url.path.lstrip("/"))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as source:
            body = source.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    address_family = socket.AF_INET6
    def server_bind(self):
        self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        super().server_bind()

try:
    server = Server(("::", 0), Handler)
except OSError:
    Server.address_family = socket.AF_INET
    Server.server_bind = http.server.ThreadingHTTPServer.server_bind
    server = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_file + ".part", "w") as out:
    out.write(str(server.server_address[1]))
os.rename(port_file + ".part", port_file)
server.serve_forever()
)PY";

// Runs a command in the given folder, so the arguments can name files there without a path. A
// program that cannot be started, takes longer than 30 s or ends with a code other than 0 is
// recorded as a failure with its error output; the false lets the caller stop.
bool run_tool(const QString& program, const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(QLatin1Char(' ')).toStdString()
                      << ": " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// A file that cannot be opened reads as empty. The polling of agents.log relies on this: no file
// yet counts as no requests yet.
QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE requires it. On a failure the macro leaves only this function,
// and the caller goes on with the failure recorded.
void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Records every backup asked for; a refusal throws the permission error instead.
class RecordingMaintenance final : public almacenario::testing::MaintenanceStub {
public:
    QString create_backup(const std::optional<QString>& destination, const ProgressCallback&) override {
        // Throws before anything is noted or written, so backups stays empty after a refusal, as
        // expect_refused() checks.
        if (refuse) {
            throw PermissionDeniedError(QStringLiteral("No tienes permisos para realizar esta acción."));
        }
        backups << destination.value_or(QString());
        write_file(backups.back(), "copia");
        return backups.back();
    }

    QStringList backups;
    bool refuse = false;
};

struct Shown {
    UpdateMessageKind kind;
    QString text;
};

// One server and one set of keys serve the whole suite, while folders, recorders and settings are
// new for each test. The served files and agents.log therefore outlive a test, so tests use
// manifest names of their own, and a count taken from the log needs an earlier count to compare
// with.
class UpdateCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_folder_ = new QTemporaryDir();
        const QString folder = server_folder_->path();
        // The certificate covers the name localhost and also its numeric address. A redirect to
        // the number is thus refused by the list of allowed hosts, and not because the certificate
        // does not fit.
        ASSERT_TRUE(run_tool(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("tls.key"),
             QStringLiteral("-out"), QStringLiteral("tls.pem"), QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")},
            folder));
        // The maker's key signs the manifests. Its public half, written next, is what
        // environment() gives the check to verify with.
        ASSERT_TRUE(run_tool(QStringLiteral("openssl"),
                             {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                              QStringLiteral("ed25519"), QStringLiteral("-out"), QStringLiteral("maker.key")},
                             folder));
        ASSERT_TRUE(run_tool(QStringLiteral("openssl"),
                             {QStringLiteral("pkey"), QStringLiteral("-in"), QStringLiteral("maker.key"),
                              QStringLiteral("-pubout"), QStringLiteral("-out"), QStringLiteral("maker.pub")},
                             folder));
        // A second key of the same kind whose public half is not given to the check, so a
        // signature made with it is well formed but not the maker's.
        ASSERT_TRUE(
            run_tool(QStringLiteral("openssl"),
                     {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
                      QStringLiteral("-out"), QStringLiteral("stranger.key")},
                     folder));
        const QString script = QDir(folder).filePath(QStringLiteral("server.py"));
        write_file(script, SERVER_SCRIPT);
        const QString port_file = QDir(folder).filePath(QStringLiteral("port"));
        server_ = new QProcess();
        server_->start(QStringLiteral("python3"),
                       {script, folder, QDir(folder).filePath(QStringLiteral("tls.pem")),
                        QDir(folder).filePath(QStringLiteral("tls.key")), port_file});
        QElapsedTimer waited;
        waited.start();
        // The script writes the port file only after the server is listening, so the file's
        // existence means that requests can start. The wait ends after 15 s, and the assertion
        // below then prints Python's error output.
        while (!QFile::exists(port_file) && waited.elapsed() < 15000) {
            QThread::msleep(20);
        }
        ASSERT_TRUE(QFile::exists(port_file)) << server_->readAllStandardError().toStdString();
        port_ = read_file(port_file).toInt();
    }

    static void TearDownTestSuite() {
        // SetUpTestSuite() may have stopped at a failed assertion before the server was created,
        // so null is possible here.
        if (server_ != nullptr) {
            server_->kill();
            server_->waitForFinished(5000);
        }
        delete server_;
        server_ = nullptr;
        delete server_folder_;
        server_folder_ = nullptr;
    }

    void SetUp() override {
        testing::test_application();
        ASSERT_TRUE(root_.isValid());
        paths_ = app_paths_for_root(root_.path());
        paths_.ensure();
    }

    static QString served(const QString& path) { return QDir(server_folder_->path()).filePath(path); }
    static QString address(const QString& path) {
        // The path goes in last. It may hold percent escapes, as in the redirect test, and a later
        // arg() would read the start of one such as %3A as a place to fill in.
        return QStringLiteral("https://localhost:%1/%2").arg(port_).arg(path);
    }

    // Writes a manifest offering `package_url`, signed by `key` for the package `content`.
    void publish(const QString& name, const QString& version, const QString& package_url,
                 const QByteArray& content, const QString& key = QStringLiteral("maker.key")) {
        // Every call writes the same package file, so publishing again can leave an earlier
        // manifest with a digest that no longer fits.
        write_file(served(QStringLiteral("package.deb")), content);
        QJsonObject manifest{{QStringLiteral("version"), version},
                             {QStringLiteral("notes"), QStringLiteral("<b>Arreglos</b> & mejoras")},
                             {QStringLiteral("download_url"), package_url}};
        // An entry for another platform. Nothing here puts w.exe into the served folder, so a
        // check that picked this entry would have nothing to download.
        manifest.insert(
            QStringLiteral("platforms"),
            QJsonObject{{QStringLiteral("windows"),
                         QJsonObject{{QStringLiteral("download_url"), address(QStringLiteral("w.exe"))},
                                     {QStringLiteral("sha256"), QString(64, QLatin1Char('0'))}}}});
        write_file(served(name), QJsonDocument(manifest).toJson());
        // The script works on the manifest just written, which holds the signature afterwards. The
        // manifest must therefore be complete before this step; the signature tests edit the file
        // after it to see the change refused.
        ASSERT_TRUE(run_tool(QStringLiteral("bash"),
                             {QStringLiteral(ALMACENARIO_SOURCE_DIR "/scripts/sign-update-manifest.sh"), key,
                              name, QStringLiteral("package.deb")},
                             server_folder_->path()));
    }

    // Sets up one check with the suite's server and key, short waits, and functions that note what
    // would have been shown, asked, opened or ended. Those functions hold this, so the environment
    // must not be used after the test is over.
    UpdateCheckEnvironment environment(const QString& manifest) {
        UpdateCheckEnvironment result = default_update_check_environment();
        result.endpoint.manifest_url = QUrl(address(manifest));
        result.endpoint.allowed_hosts = {QStringLiteral("localhost")};
        result.endpoint.public_key_pem = read_file(served(QStringLiteral("maker.pub")));
        // The certificate is self-signed and known to no system store, so it has to be given as an
        // extra authority for the TLS connection to succeed.
        result.endpoint.extra_ca_certificates_pem = {read_file(served(QStringLiteral("tls.pem")))};
        result.endpoint.manifest_timeout_ms = 5000;
        result.endpoint.download_timeout_ms = 5000;
        // 65536 bytes: above the 20000, 30000 and 60000 bytes of the ordinary and slow packages,
        // and below the 2 MiB of the endless one.
        result.endpoint.max_package_bytes = 64 * 1024;
        result.running_version = QStringLiteral("1.2.0");
        result.show_message = [this](QWidget*, UpdateMessageKind kind, const QString& text) {
            shown_.push_back({kind, text});
        };
        result.ask = [this](QWidget*, const QString& text) {
            questions_ << text;
            return answer_;
        };
        result.open_package = [this](const QString& package) {
            opened_ << package;
            // The digest is taken at the moment of opening, which shows what the package held on
            // disk by then.
            opened_digest_ = file_sha256(package);
            return true;
        };
        result.quit = [this] { ++quits_; };
        // A fixed time makes the name of the backup file predictable.
        result.clock = [] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)); };
        return result;
    }

    void check(const QString& manifest, bool silent = false) {
        check_for_updates(nullptr, paths_, maintenance_, silent, environment(manifest));
    }
    // Must match the place and name the check gives a package; with any other path, the tests for
    // a missing file would pass without testing anything.
    QString package_path(const QString& version) const {
        return QDir(paths_.root).filePath(QStringLiteral("updates/Almacenario_Setup_%1.deb").arg(version));
    }
    // The only box shown was a warning with `text`, and nothing was installed.
    void expect_refused(const QString& text) {
        // An ASSERT, because shown_[0] below needs an element. Exactly one box is expected, so a
        // test with several checks clears shown_ between them.
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].kind, UpdateMessageKind::Warning);
        EXPECT_EQ(shown_[0].text, text);
        // The tests do not clear these recorders between checks, so this helper can only follow
        // checks that installed nothing.
        EXPECT_TRUE(opened_.isEmpty());
        EXPECT_TRUE(maintenance_.backups.isEmpty());
        EXPECT_EQ(quits_, 0);
        // A folder that does not exist lists as empty too, so this holds whether the package was
        // deleted or never fetched.
        EXPECT_TRUE(
            QDir(QDir(paths_.root).filePath(QStringLiteral("updates"))).entryList(QDir::Files).isEmpty());
    }

    static inline QTemporaryDir* server_folder_ = nullptr;
    static inline QProcess* server_ = nullptr;
    static inline int port_ = 0;

    testing::IsolatedSettings settings_;
    QTemporaryDir root_;
    AppPaths paths_;
    RecordingMaintenance maintenance_;
    std::vector<Shown> shown_;
    QStringList questions_;
    bool answer_ = true;
    QStringList opened_;
    QString opened_digest_;
    int quits_ = 0;
};

TEST_F(UpdateCheckTest, TheSameOrAShorterVersionIsUpToDateAndSaysSoOnlyWhenAsked) {
    // The running version is 1.2.0. Against it 1.2 lacks the last part, and that alone must not
    // make it look like a new version.
    for (const QString& version : {QStringLiteral("1.2.0"), QStringLiteral("1.2")}) {
        shown_.clear();
        publish(QStringLiteral("current.json"), version, address(QStringLiteral("package.deb")), "x");
        check(QStringLiteral("current.json"));
        ASSERT_EQ(shown_.size(), 1u) << version.toStdString();
        EXPECT_EQ(shown_[0].kind, UpdateMessageKind::Information);
        EXPECT_EQ(shown_[0].text, QStringLiteral("Ya tienes la versión más reciente."));
        shown_.clear();
        check(QStringLiteral("current.json"), true);
        EXPECT_TRUE(shown_.empty());
    }
    EXPECT_TRUE(questions_.isEmpty());
    EXPECT_TRUE(read_file(served(QStringLiteral("agents.log"))).contains("Kestrova-Almacenario/1.2.0"));
}

TEST_F(UpdateCheckTest, ASignedNewerPackageIsDownloadedCheckedBackedUpAndHandedToTheInstaller) {
    const QByteArray content(20000, 'p');
    // Through an allowed redirect: each hop is checked, not refused wholesale.
    publish(QStringLiteral("newer.json"), QStringLiteral("1.3.0"),
            address(QStringLiteral("go/p.deb?to=") + address(QStringLiteral("package.deb"))), content);
    check(QStringLiteral("newer.json"));

    ASSERT_EQ(questions_.size(), 1);
    EXPECT_EQ(questions_[0], QStringLiteral("Nueva versión disponible: 1.3.0\n\n<b>Arreglos</b> & mejoras\n\n"
                                            "¿Descargar e instalar ahora?"));
    const QString package = package_path(QStringLiteral("1.3.0"));
    EXPECT_EQ(opened_, QStringList{package});
    // The expected digest is computed here from the published content, so the bytes must have come
    // through the redirect unchanged.
    EXPECT_EQ(opened_digest_,
              QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(maintenance_.backups,
              QStringList{QDir(paths_.backups).filePath(QStringLiteral("pre_update_20260506_070809.db"))});
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].kind, UpdateMessageKind::Information);
    EXPECT_TRUE(shown_[0].text.contains(QDir::toNativeSeparators(package)));
    EXPECT_EQ(quits_, 1);
    const QByteArray agents = read_file(served(QStringLiteral("agents.log")));
    EXPECT_TRUE(agents.contains("/package.deb Kestrova-Almacenario/1.2.0"));
}

TEST_F(UpdateCheckTest, AnsweringNoOrAWithheldBackupInstallsNothing) {
    publish(QStringLiteral("declined.json"), QStringLiteral("1.3.0"), address(QStringLiteral("package.deb")),
            "p");
    answer_ = false;
    check(QStringLiteral("declined.json"));
    EXPECT_EQ(questions_.size(), 1);
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_FALSE(QFile::exists(package_path(QStringLiteral("1.3.0"))));

    // From the menu the backup goes through the permission check of the session.
    answer_ = true;
    // The user agrees this time, so the check gets as far as the backup, where the stub throws.
    // The text of the exception becomes the warning, and no package may be left behind.
    maintenance_.refuse = true;
    check(QStringLiteral("declined.json"));
    expect_refused(QStringLiteral("No tienes permisos para realizar esta acción."));
}

// The menu entry backs up through the window's own services: the session's rights decide.
TEST_F(UpdateCheckTest, FromTheMenuAUserWhoMayNotBackUpGetsTheRefusalAndNothingIsInstalled) {
    // This test has a database and folders of its own: the window works with real services instead
    // of the recording stub, so a backup shows up as a file.
    testing::TempDatabase database;
    const AppPaths paths = app_paths_for_root(database.folder());
    paths.ensure();
    const ApplicationServices services = build_services(
        database.shared(), paths, AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS});
    const AuthSession system = services.auth->system_session(SystemSessionPurpose::SmokeTest);
    std::map<QString, Id> roles;
    for (const Role& role : services.auth->list_roles(system)) {
        roles[role.name] = role.id;
    }
    for (const QString& role : {QStringLiteral("Operador"), QStringLiteral("Administrador")}) {
        // The login name is the role name in lower case: Operador logs in as operador, which is
        // what run_from_menu() is given.
        services.auth->create_user(system, {.username = role.toLower(),
                                            .display_name = role,
                                            .password = QStringLiteral("clave-segura-1"),
                                            .role_ids = {roles[role]}});
    }
    publish(QStringLiteral("menu.json"), QStringLiteral("1.3.0"), address(QStringLiteral("package.deb")),
            "p");
    // Triggering a menu action leaves no way to pass an environment, so it is put in place for
    // this scope. It must stand until both runs are over, and through it the fixture's recorders
    // see the boxes.
    const ScopedUpdateCheckEnvironment scoped(environment(QStringLiteral("menu.json")));
    const auto run_from_menu = [&](const QString& username) {
        const AuthSession session = services.auth->authenticate(username, QStringLiteral("clave-segura-1"));
        MainWindow window(paths, authorize_services(services, session), session, services.auth);
        for (QAction* action : window.tools_button()->menu()->actions()) {
            if (action->text() == QStringLiteral("Buscar actualizaciones")) {
                // The check runs inside trigger(), while the window is still alive, so the results
                // can be read as soon as run_from_menu() returns.
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry";
    };

    run_from_menu(QStringLiteral("operador"));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].kind, UpdateMessageKind::Warning);
    EXPECT_EQ(shown_[0].text, QStringLiteral("No tienes permisos para realizar esta acción."));
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_EQ(quits_, 0);
    EXPECT_TRUE(QDir(paths.backups).entryList({QStringLiteral("pre_update_*")}, QDir::Files).isEmpty());

    // Only shown_ needs clearing. opened_ and quits_ were just found empty, so the counts of 1
    // below belong to the administrator's run.
    shown_.clear();
    run_from_menu(QStringLiteral("administrador"));
    EXPECT_EQ(QDir(paths.backups).entryList({QStringLiteral("pre_update_*")}, QDir::Files),
              QStringList{QStringLiteral("pre_update_20260506_070809.db")});
    EXPECT_EQ(opened_.size(), 1);
    EXPECT_EQ(quits_, 1);
}

TEST_F(UpdateCheckTest, AManifestWithoutTheMakersSignatureOffersNoDownload) {
    publish(QStringLiteral("stranger.json"), QStringLiteral("1.3.0"), address(QStringLiteral("package.deb")),
            "p", QStringLiteral("stranger.key"));
    check(QStringLiteral("stranger.json"));
    expect_refused(QStringLiteral("La firma de la actualización no es válida."));
    // The refusal comes before the question, so the user is not asked about a package that cannot
    // be installed.
    EXPECT_TRUE(questions_.isEmpty());

    shown_.clear();
    QJsonObject unsigned_manifest =
        QJsonDocument::fromJson(read_file(served(QStringLiteral("stranger.json")))).object();
    // Without signature and platforms, the version, notes and download entry remain: a readable
    // manifest that is not signed. It gets a message of its own, not the one for a signature that
    // does not fit.
    unsigned_manifest.remove(QStringLiteral("signature"));
    unsigned_manifest.remove(QStringLiteral("platforms"));
    write_file(served(QStringLiteral("unsigned.json")), QJsonDocument(unsigned_manifest).toJson());
    check(QStringLiteral("unsigned.json"));
    expect_refused(QStringLiteral("La actualización no está firmada por el fabricante."));

    // A signature for one version does not carry over to another.
    shown_.clear();
    publish(QStringLiteral("moved.json"), QStringLiteral("1.3.0"), address(QStringLiteral("package.deb")),
            "p");
    // Changes the version after signing and leaves the signature as it was. The quotes in the
    // search text limit the replacement to a complete value of 1.3.0.
    write_file(served(QStringLiteral("moved.json")),
               read_file(served(QStringLiteral("moved.json"))).replace("\"1.3.0\"", "\"9.0.0\""));
    check(QStringLiteral("moved.json"));
    expect_refused(QStringLiteral("La firma de la actualización no es válida."));
}

TEST_F(UpdateCheckTest, APackageWhoseDigestDiffersIsDeletedAndNeverOpened) {
    publish(QStringLiteral("digest.json"), QStringLiteral("1.3.0"), address(QStringLiteral("package.deb")),
            "signed");
    // The manifest was signed for the content "signed". Other bytes under the same name leave the
    // manifest and its signature untouched, so only the digest comparison after the download can
    // tell the difference.
    write_file(served(QStringLiteral("package.deb")), "replaced on the server");
    check(QStringLiteral("digest.json"));
    expect_refused(QStringLiteral("La firma SHA256 de la actualización no coincide."));
}

TEST_F(UpdateCheckTest, CancellingTheDownloadStopsQuietlyAndLeavesNoFile) {
    // A slow but steady download leaves time to cancel midway. Its 60000 bytes stay under the size
    // limit, so it is not the size that ends it.
    publish(QStringLiteral("slow.json"), QStringLiteral("1.3.0"), address(QStringLiteral("slow/p.deb")), "p");
    bool cancelled = false;
    // Has to be set up before check(), which returns only once the whole check is over.
    testing::when_modal<QProgressDialog>([&](QProgressDialog* progress) {
        cancelled = true;
        progress->cancel();
    });
    check(QStringLiteral("slow.json"));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(maintenance_.backups.isEmpty());
    EXPECT_FALSE(QFile::exists(package_path(QStringLiteral("1.3.0"))));
}

TEST_F(UpdateCheckTest, CancellingWhileTheServerSendsNothingStopsAtOnce) {
    publish(QStringLiteral("stalled.json"), QStringLiteral("1.3.0"), address(QStringLiteral("hang/p.deb")),
            "p");
    UpdateCheckEnvironment stalled = environment(QStringLiteral("stalled.json"));
    // The server stays silent for 30 s and the time-out comes after 20 s. A cancel that had to
    // wait for either would end in a warning box, and the test expects none.
    stalled.endpoint.download_timeout_ms = 20000;
    bool cancelled = false;
    testing::when_modal<QProgressDialog>([&](QProgressDialog* progress) {
        cancelled = true;
        progress->cancel();
    });
    check_for_updates(nullptr, paths_, maintenance_, false, stalled);
    EXPECT_TRUE(cancelled);
    // Stopped by the user, not by the time-out: no box at all.
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_FALSE(QFile::exists(package_path(QStringLiteral("1.3.0"))));
}

TEST_F(UpdateCheckTest, RedirectsAwayFromAllowedHostsOrToPlainHttpAreRefused) {
    // The first target uses HTTPS but a host outside the list; the second has the allowed host but
    // no TLS. Each breaks a single rule, so the expected message shows which rule refused it.
    const struct {
        QString target;
        QString error;
    } cases[] = {
        {QStringLiteral("https://127.0.0.1:%1/package.deb").arg(port_),
         QStringLiteral("El servidor de actualización no está autorizado.")},
        {QStringLiteral("http://localhost:%1/package.deb").arg(port_),
         QStringLiteral("La actualización no usa HTTPS.")},
    };
    for (const auto& row : cases) {
        shown_.clear();
        // The target is percent-encoded because it travels inside the query of another address;
        // the server decodes it before sending it as Location.
        publish(QStringLiteral("redirect.json"), QStringLiteral("1.3.0"),
                address(QStringLiteral("go/p.deb?to=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(row.target))),
                "p");
        check(QStringLiteral("redirect.json"));
        expect_refused(row.error);
    }
}

TEST_F(UpdateCheckTest, OversizedDownloadsAndManifestsAreCutOff) {
    // No length is announced, so the size cannot be judged from the headers. The bytes have to be
    // counted as they arrive, and the download must stop at the 64 KiB limit, well before the 2
    // MiB on offer.
    publish(QStringLiteral("endless.json"), QStringLiteral("1.3.0"), address(QStringLiteral("endless/p.deb")),
            "p");
    check(QStringLiteral("endless.json"));
    expect_refused(QStringLiteral("El paquete de actualización es demasiado grande."));

    shown_.clear();
    QJsonObject huge{{QStringLiteral("version"), QStringLiteral("1.3.0")},
                     {QStringLiteral("notes"), QString(300000, QLatin1Char('n'))}};
    write_file(served(QStringLiteral("huge.json")), QJsonDocument(huge).toJson());
    check(QStringLiteral("huge.json"));
    expect_refused(QStringLiteral("Manifest de actualización inválido."));
}

TEST_F(UpdateCheckTest, AServerThatNeverAnswersTimesOutAndASilentCheckShowsNoBox) {
    // The server holds back its answer for any path that begins with /hang, so this name needs no
    // file.
    UpdateCheckEnvironment hanging = environment(QStringLiteral("hang.json"));
    hanging.endpoint.manifest_timeout_ms = 300;
    check_for_updates(nullptr, paths_, maintenance_, false, hanging);
    expect_refused(QStringLiteral("El servidor de actualizaciones no ha respondido a tiempo."));

    // The wait for the package's data has its own time-out.
    shown_.clear();
    publish(QStringLiteral("stalled_package.json"), QStringLiteral("1.3.0"),
            address(QStringLiteral("hang/p.deb")), "p");
    // The manifest itself loads normally and only the package hangs. The short wait is therefore
    // set on the download, while the one for the manifest stays at 5 s.
    UpdateCheckEnvironment hanging_package = environment(QStringLiteral("stalled_package.json"));
    hanging_package.endpoint.download_timeout_ms = 300;
    check_for_updates(nullptr, paths_, maintenance_, false, hanging_package);
    expect_refused(QStringLiteral("El servidor de actualizaciones no ha respondido a tiempo."));

    shown_.clear();
    // The previous check got as far as the question, so that entry has to go before none can be
    // expected.
    questions_.clear();
    check_for_updates(nullptr, paths_, maintenance_, true, hanging);
    check(QStringLiteral("missing.json"), true);
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(questions_.isEmpty());
}

TEST_F(UpdateCheckTest, TheStartUpCheckIsScheduledOnlyWhenTheSettingIsOn) {
    // Shared ownership, because the check runs from a timer after the scheduling call has returned
    // and still needs the service then.
    auto maintenance = std::make_shared<RecordingMaintenance>();
    QWidget parent;
    // Nothing has been written to the isolated settings yet, so this also shows that the setting
    // is off by default.
    EXPECT_EQ(schedule_startup_update_check(&parent, paths_, maintenance), nullptr);

    auto settings = open_settings();
    write_setting(*settings, Setting::UpdatesCheckOnStart, true);
    settings->sync();
    publish(QStringLiteral("startup.json"), QStringLiteral("1.2.0"), address(QStringLiteral("package.deb")),
            "p");
    const ScopedUpdateCheckEnvironment scoped(environment(QStringLiteral("startup.json")));
    QTimer* timer = schedule_startup_update_check(&parent, paths_, maintenance);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), STARTUP_UPDATE_CHECK_DELAY_MS);
    EXPECT_TRUE(timer->isSingleShot());
    // agents.log is kept for the whole suite, so the new request is found by comparing with the
    // count before it.
    const int requests_before = read_file(served(QStringLiteral("agents.log"))).count("/startup.json");
    timer->start(0);  // instead of six seconds
    QElapsedTimer waited;
    waited.start();
    // Turns the event loop until the request shows up in the log, for at most 10 s. The timer can
    // only fire while events are being processed.
    while (read_file(served(QStringLiteral("agents.log"))).count("/startup.json") == requests_before &&
           waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(read_file(served(QStringLiteral("agents.log"))).count("/startup.json"), requests_before + 1);
    EXPECT_TRUE(shown_.empty());  // silent: not even the up-to-date message
}

TEST_F(UpdateCheckTest, BoxesShowTheServersTextAsPlainText) {
    testing::SeenMessage seen;
    QString format;
    // Answers the box from inside its own event loop, since ask_update_question() waits for a
    // button. Clicking No gives the false expected below.
    testing::when_modal<QMessageBox>([&](QMessageBox* box) {
        format = box->textFormat() == Qt::PlainText ? QStringLiteral("plain") : QStringLiteral("other");
        seen.text = box->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(ask_update_question(nullptr, QStringLiteral("<b>Arreglos</b>")));
    EXPECT_EQ(format, QStringLiteral("plain"));
    EXPECT_EQ(seen.text, QStringLiteral("<b>Arreglos</b>"));
}

TEST_F(UpdateCheckTest, ScreenshotsOfTheUpdateBoxes) {
    const QString folder = qEnvironmentVariable("ALMACENARIO_SCREENSHOT_DIR");
    if (folder.isEmpty()) {
        GTEST_SKIP() << "ALMACENARIO_SCREENSHOT_DIR not set";
    }
    publish(QStringLiteral("shots.json"), QStringLiteral("1.3.0"), address(QStringLiteral("package.deb")),
            QByteArray(30000, 'p'));
    UpdateCheckEnvironment boxes = environment(QStringLiteral("shots.json"));
    // The real boxes take the place of the recorders, so the pictures show what users see. Opening
    // the package and quitting are still only recorded, so no installer starts.
    boxes.ask = &ask_update_question;
    boxes.show_message = &show_update_message;
    int shot = 0;
    // A named std::function, so that it can pass itself to when_modal() again. It refers to itself
    // by reference and must live until the check returns.
    const std::function<void(QMessageBox*)> grab_and_accept = [&](QMessageBox* box) {
        box->grab().save(QDir(folder).filePath(QStringLiteral("update_%1.png").arg(++shot)));
        // The question has a Yes button; for a box without one, button() returns null and Ok is
        // clicked instead.
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        (yes != nullptr ? yes : box->button(QMessageBox::Ok))->click();
        // The first box is the question and a second one follows at the end, so the handler is set
        // up once more. After the second box it is not, and nothing is left waiting for a later
        // test.
        if (shot == 1) {
            testing::when_modal<QMessageBox>(grab_and_accept);
        }
    };
    testing::when_modal<QMessageBox>(grab_and_accept);
    check_for_updates(nullptr, paths_, maintenance_, false, boxes);
    EXPECT_EQ(shot, 2);
    EXPECT_EQ(opened_.size(), 1);
}

}  // namespace
}  // namespace almacenario
