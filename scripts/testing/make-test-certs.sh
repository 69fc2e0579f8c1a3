#!/bin/sh
# make-test-certs.sh <dir>
#   A test CA and a "localhost" server certificate it signs (also good for
#   127.0.0.2 and 127.0.0.3, the loopback index hosts), plus a second,
#   untrusted CA with its own "localhost" certificate. The trusted bundle is
#   the host's bundle plus the test CA; it is only ever bind-mounted inside
#   the test run's private mount namespace.
# make-test-certs.sh <dir> code-signing
#   A throw-away CA and an Authenticode certificate it signs, with its key in
#   codesign.p12 under a random password kept in codesign.pass.
set -eu
DIR="$1"
KIND="${2:-tls}"
mkdir -p "$DIR"
cd "$DIR"
make_ca() {  # name
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Kestrova test $1" \
    -keyout "$1-ca.key" -out "$1-ca.pem" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
make_leaf() {  # ca-name out-name subject extensions
  openssl req -newkey rsa:2048 -nodes -subj "$3" -keyout "$2.key" -out "$2.csr" 2>/dev/null
  printf "$4" > "$2.ext"
  openssl x509 -req -in "$2.csr" -CA "$1-ca.pem" -CAkey "$1-ca.key" -CAcreateserial -days 3650 \
    -extfile "$2.ext" -out "$2.crt" 2>/dev/null
  cat "$2.crt" "$2.key" > "$2.pem"
}
make_server() {  # ca-name out-name [more subject alternative names]
  make_leaf "$1" "$2" "/CN=localhost" \
    "subjectAltName=DNS:localhost${3:-}"'\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nkeyUsage=digitalSignature,keyEncipherment\n'
}
if [ "$KIND" = code-signing ]; then
  [ -f codesign.p12 ] && exit 0
  umask 077
  make_ca codesign
  make_leaf codesign codesign "/CN=Kestrova test code signing" \
    'basicConstraints=CA:FALSE\nextendedKeyUsage=codeSigning\nkeyUsage=critical,digitalSignature\n'
  # No newline: the file holds the password and nothing else.
  openssl rand -hex 16 | tr -d '\n' > codesign.pass
  openssl pkcs12 -export -in codesign.crt -inkey codesign.key -certfile codesign-ca.pem \
    -passout file:codesign.pass -out codesign.p12
  exit 0
fi
# Certificates made before the index hosts were added are made anew.
[ -f trusted-bundle.pem ] && [ -f untrusted-server.pem ] && grep -qs 127.0.0.2 server.ext && exit 0
make_ca trusted
make_ca untrusted
# Each address also as a DNS name, for name checks that compare DNS names only.
make_server trusted server ",DNS:127.0.0.2,IP:127.0.0.2,DNS:127.0.0.3,IP:127.0.0.3"
make_server untrusted untrusted-server
cat /etc/ssl/certs/ca-certificates.crt trusted-ca.pem > trusted-bundle.pem
