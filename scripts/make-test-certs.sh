#!/bin/sh
# A test CA and a "localhost" server certificate it signs, plus a second,
# untrusted CA with its own "localhost" certificate. The trusted bundle is
# the host's bundle plus the test CA; it is only ever bind-mounted inside the
# test run's private mount namespace.
set -eu
DIR="$1"
mkdir -p "$DIR"
cd "$DIR"
[ -f trusted-bundle.pem ] && [ -f untrusted-server.pem ] && exit 0
make_ca() {  # name
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Kestrova test $1" \
    -keyout "$1-ca.key" -out "$1-ca.pem" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
make_server() {  # ca-name out-name
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$2.key" -out "$2.csr" 2>/dev/null
  printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nkeyUsage=digitalSignature,keyEncipherment\n' > "$2.ext"
  openssl x509 -req -in "$2.csr" -CA "$1-ca.pem" -CAkey "$1-ca.key" -CAcreateserial -days 3650 \
    -extfile "$2.ext" -out "$2.crt" 2>/dev/null
  cat "$2.crt" "$2.key" > "$2.pem"
}
make_ca trusted
make_ca untrusted
make_server trusted server
make_server untrusted untrusted-server
cat /etc/ssl/certs/ca-certificates.crt trusted-ca.pem > trusted-bundle.pem
