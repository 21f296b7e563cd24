#!/usr/bin/env bash
# Signs an update manifest for a package: writes the package's SHA-256 and the maker's Ed25519
# signature into the manifest's "linux" platform entry and its top-level members.
#
#   scripts/sign-update-manifest.sh PRIVATE_KEY.pem MANIFEST.json PACKAGE.deb
#
# The signed message is "kestrova-almacenario-update\n" + version + "\n" + lower-case sha256, the
# version being the manifest's "version" member without surrounding white space. The manifest is
# rewritten in place (through a temporary file); the private key never leaves this machine.
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "Uso: $0 CLAVE_PRIVADA.pem MANIFEST.json PAQUETE.deb" >&2
    exit 2
fi
key=$1
manifest=$2
package=$3
for file in "$key" "$manifest" "$package"; do
    if [ ! -f "$file" ]; then
        echo "No existe el archivo: $file" >&2
        exit 1
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

digest=$(openssl dgst -sha256 -r "$package" | cut -d' ' -f1 | tr 'A-F' 'a-f')
python3 - "$manifest" "$work/message" <<'PY'
import json, sys
with open(sys.argv[1], encoding="utf-8") as source:
    manifest = json.load(source)
version = str(manifest.get("version", "")).strip()
if not version:
    sys.exit("El manifest no tiene versión.")
with open(sys.argv[2], "wb") as message:
    message.write(version.encode("utf-8"))
PY
{
    printf 'kestrova-almacenario-update\n'
    cat "$work/message"
    printf '\n%s' "$digest"
} > "$work/signed"
openssl pkeyutl -sign -inkey "$key" -rawin -in "$work/signed" -out "$work/signature"
signature=$(base64 -w0 < "$work/signature")

python3 - "$manifest" "$work/manifest.json" "$digest" "$signature" <<'PY'
import json, sys
source, target, digest, signature = sys.argv[1:5]
with open(source, encoding="utf-8") as handle:
    manifest = json.load(handle)
manifest["sha256"] = digest
manifest["signature"] = signature
platforms = manifest.setdefault("platforms", {})
entry = platforms.setdefault("linux", {})
if "download_url" not in entry and "download_url" in manifest:
    entry["download_url"] = manifest["download_url"]
entry["sha256"] = digest
entry["signature"] = signature
with open(target, "w", encoding="utf-8") as handle:
    json.dump(manifest, handle, ensure_ascii=False, indent=2)
    handle.write("\n")
PY
mv "$work/manifest.json" "$manifest"
echo "Firmado: $manifest (sha256 $digest)"
