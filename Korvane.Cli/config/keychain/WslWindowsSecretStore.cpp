#include "Korvane.Cli/config/keychain/WslWindowsSecretStore.h"

#include <sys/stat.h>

#include <optional>
#include <string_view>

#include "Korvane.Cli/platform/Base64.h"
#include "Korvane.Cli/platform/Environment.h"
#include "Korvane.Cli/platform/Unicode.h"

namespace Korvane::Cli::Config::Keychain {

namespace {

namespace Unicode = Platform::Unicode;

// A PowerShell expression whose value is `value`. The value travels as Base64 of its UTF-8
// bytes: nothing in it can end a string (PowerShell also takes the typographic single quotes
// for apostrophes), and the script stays ASCII whatever the console's code page.
std::string TextExpression(std::string_view value) {
    // The value a'b travels as 'YSdi'; the Base64 alphabet has no quote, so only the closing one
    // ends the literal.
    return "([Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('" + Platform::EncodeBase64(value) +
           "')))";
}

// The credential functions of advapi32 wrapped for PowerShell: generic credentials (type 1)
// whose blob is the secret in UTF-16LE, kept for the local machine (persistence 2).
constexpr std::string_view WinCredDefinition =
    "Add-Type -ErrorAction SilentlyContinue -TypeDefinition @'\r\n"
    "using System;\r\n"
    "using System.Runtime.InteropServices;\r\n"
    "using System.Text;\r\n"
    "public static class WinCred {\r\n"
    "    [StructLayout(LayoutKind.Sequential)]\r\n"
    "    public struct CRED {\r\n"
    "        public uint Flags; public uint Type; public IntPtr TargetName; public IntPtr Comment;\r\n"
    "        public long LastWritten; public uint BlobSize; public IntPtr Blob; public uint Persist;\r\n"
    "        public uint AttributeCount; public IntPtr Attributes; public IntPtr TargetAlias;\r\n"
    "        public IntPtr UserName;\r\n"
    "    }\r\n"
    "    [DllImport(\"advapi32.dll\", EntryPoint = \"CredReadW\", CharSet = CharSet.Unicode, SetLastError = "
    "true)]\r\n"
    "    static extern bool CredRead(string target, uint type, uint flags, out IntPtr cred);\r\n"
    "    [DllImport(\"advapi32.dll\", EntryPoint = \"CredWriteW\", CharSet = CharSet.Unicode, SetLastError = "
    "true)]\r\n"
    "    static extern bool CredWrite(ref CRED cred, uint flags);\r\n"
    "    [DllImport(\"advapi32.dll\", EntryPoint = \"CredDeleteW\", CharSet = CharSet.Unicode, SetLastError "
    "= true)]\r\n"
    "    static extern bool CredDelete(string target, uint type, uint flags);\r\n"
    "    [DllImport(\"advapi32.dll\")]\r\n"
    "    static extern void CredFree(IntPtr cred);\r\n"
    "    public static string Get(string target) {\r\n"
    "        IntPtr p;\r\n"
    "        if (!CredRead(target, 1, 0, out p)) return null;\r\n"
    "        try {\r\n"
    "            CRED c = (CRED)Marshal.PtrToStructure(p, typeof(CRED));\r\n"
    "            if (c.Blob == IntPtr.Zero || c.BlobSize == 0) return null;\r\n"
    "            byte[] b = new byte[c.BlobSize];\r\n"
    "            Marshal.Copy(c.Blob, b, 0, (int)c.BlobSize);\r\n"
    "            return Encoding.Unicode.GetString(b);\r\n"
    "        } finally { CredFree(p); }\r\n"
    "    }\r\n"
    "    public static bool Set(string target, string account, string secret) {\r\n"
    "        byte[] b = Encoding.Unicode.GetBytes(secret);\r\n"
    "        GCHandle h = GCHandle.Alloc(b, GCHandleType.Pinned);\r\n"
    "        IntPtr t = Marshal.StringToHGlobalUni(target);\r\n"
    "        IntPtr u = Marshal.StringToHGlobalUni(account);\r\n"
    "        try {\r\n"
    "            CRED c = new CRED();\r\n"
    "            c.Type = 1; c.TargetName = t; c.BlobSize = (uint)b.Length; c.Blob = "
    "h.AddrOfPinnedObject();\r\n"
    "            c.Persist = 2; c.UserName = u;\r\n"
    "            return CredWrite(ref c, 0);\r\n"
    "        } finally { h.Free(); Marshal.FreeHGlobal(t); Marshal.FreeHGlobal(u); }\r\n"
    "    }\r\n"
    "    public static void Delete(string target) { CredDelete(target, 1, 0); }\r\n"
    "}\r\n"
    "'@";

std::string Script(std::string_view call) {
    std::string script(WinCredDefinition);
    // Ends the line of the here-string's closing mark; without it PowerShell would read the call
    // as further arguments of Add-Type.
    script += '\n';
    script += call;
    return script;
}

// Get, Set and Delete must agree on this name, since a credential is found by it alone; another
// format would lose the keys already stored.
std::string Target(std::string_view service, std::string_view account) {
    return std::string(service) + ":" + std::string(account);
}

}  // namespace

std::shared_ptr<ISecretStore> WslWindowsSecretStore::TryCreate(const std::string& interopFile) {
    struct stat info {};
    if (!Platform::Environment::Variable("WSL_DISTRO_NAME") && stat(interopFile.c_str(), &info) != 0)
        return nullptr;
    try {
        const Platform::ChildProcess::Completion probe = Exec("exit 0", ProbeLimit);
        if (!probe.finished || probe.exitCode != 0) return nullptr;
    } catch (...) {
        return nullptr;
    }
    return std::shared_ptr<ISecretStore>(new WslWindowsSecretStore());
}

Platform::ChildProcess::Completion WslWindowsSecretStore::Exec(const std::string& script,
                                                               std::chrono::milliseconds limit) {
    // The final "-" makes PowerShell read the script from standard input, which keeps the secret
    // out of the process arguments. Without -NoProfile, a user's profile could print text into the
    // output that Get and Set parse.
    return Platform::ChildProcess::Run(PowerShell, {"-NonInteractive", "-NoProfile", "-Command", "-"},
                                       script + "\n", limit);
}

// The key comes back as Base64 of its UTF-8 bytes, like the values that go in.
std::optional<std::string> WslWindowsSecretStore::Get(std::string_view service,
                                                      std::string_view account) const {
    // A missing or empty credential makes $r false and prints nothing. The key abc is printed as
    // YWJj and a line break, which is trimmed before decoding.
    const auto run =
        Exec(Script("$r=[WinCred]::Get(" + TextExpression(Target(service, account)) +
                    ");if($r){Write-Output ([Convert]::ToBase64String([Text.Encoding]::UTF8.GetBytes($r)))}"),
             OperationLimit);
    // Output of a run that was cut off may be incomplete, so it is not looked at.
    if (!run.finished) return std::nullopt;
    // PowerShell writes the Base64 in one piece: white space inside is a damaged answer.
    const std::string_view answer = Unicode::Trim(run.output);
    if (answer.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
    std::optional<std::string> secret = Platform::DecodeBase64(answer);
    // No output ends here too, so a missing key and an unreadable answer are the same to the
    // caller.
    if (!secret || secret->empty() || !Unicode::IsValidUtf8(*secret)) return std::nullopt;
    return secret;
}

bool WslWindowsSecretStore::Set(std::string_view service, std::string_view account,
                                std::string_view secret) const {
    const auto run =
        Exec(Script("$ok=[WinCred]::Set(" + TextExpression(Target(service, account)) + "," +
                    TextExpression(account) + "," + TextExpression(secret) + ");Write-Output $ok"),
             OperationLimit);
    // PowerShell prints the boolean as True or False. The exit code is not consulted: if the
    // wrapper fails to compile, $ok stays unset and the missing "True" reports the failure.
    return run.finished && Unicode::EqualsIgnoreCase(Unicode::Trim(run.output), "True");
}

void WslWindowsSecretStore::Delete(std::string_view service, std::string_view account) const {
    // The outcome is dropped, so deleting an absent credential is no error.
    Exec(Script("[WinCred]::Delete(" + TextExpression(Target(service, account)) + ")"), OperationLimit);
}

}  // namespace Korvane::Cli::Config::Keychain
