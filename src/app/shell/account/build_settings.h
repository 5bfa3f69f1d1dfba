#pragma once

#include <QString>

namespace quendral {

// Values chosen when the program is built (CMake cache variables of the same names); none is
// read from a file at run time. Empty when the build did not set them.
struct BuildSettings {
    QString supabaseUrl;
    QString supabaseAnonKey;
    QString confirmRedirectUrl;
    QString privacyPolicyUrl;
    QString termsUrl;
    QString modelTermsUrl;
    QString modelPolicyUrl;
    QString supportEmail;

    static BuildSettings fromBuild();
};

// The role named in a JSON Web Token's payload, or an empty text when the token is not one.
QString jwtRole(const QString &token);

// Throws std::runtime_error unless the backend can be reached safely with these values: both
// set, the address https (plain http only for the loopback address), and the key an anonymous
// one. A project's service key would hand every user full access, so it is refused. The error
// text never holds the key.
void checkBackendSettings(const BuildSettings &settings);

} // namespace quendral
