#!/usr/bin/env bash
# Starts throwaway PostgreSQL 15 and MariaDB 10.11 servers for the tests, on 127.0.0.1 only, on free
# ports, each in a folder under TEST_SERVERS_DIR, as the unprivileged OS users the Debian packages
# create. Every password is made up at start. Needs root (it switches to those users).
#
# Usage: start.sh [pg] [mariadb]            (no argument: both)
# Env:   TEST_SERVERS_DIR  the folder to use (default: a new one under /tmp)
# Writes $TEST_SERVERS_DIR/test-servers.env with the variables tests read, and prints its path as
# the last line. stop.sh with the same TEST_SERVERS_DIR stops everything and removes the folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

[ "$(id -u)" = 0 ] || { echo "test-servers: must run as root (servers run as the postgres and mysql users)" >&2; exit 1; }
want=("$@"); [ ${#want[@]} -eq 0 ] && want=(pg mariadb)
has() { local x; for x in "${want[@]}"; do [ "$x" = "$1" ] && return 0; done; return 1; }

BASE=${TEST_SERVERS_DIR:-$(mktemp -d /tmp/ondrel-test-servers.XXXXXX)}
mkdir -p "$BASE"; chmod 755 "$BASE"
ENV="$BASE/test-servers.env"; : >"$ENV"
DB_NAME=ondrel_test

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# A free port from a random start in 20000-59999, so parallel runs on one machine do not collide.
free_port() {
  local port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 )) tries
  for tries in $(seq 200); do
    if ! port_in_use "$port" && ! ss -Hltn "sport = :$port" 2>/dev/null | grep -q .; then echo "$port"; return 0; fi
    port=$(( port + 1 )); [ "$port" -lt 60000 ] || port=20000
  done
  echo "test-servers: no free port found" >&2; return 1
}
wait_for() { # wait_for SECONDS COMMAND...
  local deadline=$(( $(date +%s) + $1 )); shift
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}
secret() { openssl rand -hex 16; }

# A CA, a server certificate for localhost and 127.0.0.1, and a client certificate, made once per
# run in $BASE/tls and shared by the servers. Throwaway keys, made fresh for every run.
PKI="$BASE/tls"
make_pki() {
  [ -f "$PKI/ca.crt" ] && return 0
  install -d -m 755 "$PKI"
  local tls="$PKI" subj_ca="/CN=Ondrel Test CA" cfg="$PKI/openssl.cnf"
  printf '[v3_server]\nsubjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n[v3_client]\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=clientAuth\n[v3_ca]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\nsubjectKeyIdentifier=hash\n' >"$cfg"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "$subj_ca" -keyout "$tls/ca.key" -out "$tls/ca.crt" \
    -extensions v3_ca -config <(cat /usr/lib/ssl/openssl.cnf "$cfg") 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial -days 2 \
    -extfile "$cfg" -extensions v3_server -out "$tls/server.crt" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=ondrel_cert" -keyout "$tls/client.key" -out "$tls/client.csr" 2>/dev/null
  openssl x509 -req -in "$tls/client.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial -days 2 \
    -extfile "$cfg" -extensions v3_client -out "$tls/client.crt" 2>/dev/null
  chmod 600 "$tls/server.key" "$tls/client.key" "$tls/ca.key"
  chmod 644 "$tls/ca.crt" "$tls/server.crt" "$tls/client.crt"
}

# ------------------------------------------------------------------------------------ PostgreSQL
start_postgres() {
  local pgbin=/usr/lib/postgresql/15/bin port pg="$BASE/pg" tls="$BASE/pg/tls"
  [ -x "$pgbin/initdb" ] || { echo "test-servers: PostgreSQL 15 is not installed" >&2; return 1; }
  port=$(free_port)
  install -d -o postgres -g postgres -m 700 "$pg" "$pg/sock"
  chmod 755 "$pg" "$pg/sock"
  install -d -m 755 "$tls"

  make_pki
  install -m 644 "$PKI/ca.crt" "$PKI/server.crt" "$PKI/client.crt" "$tls/"
  install -m 600 "$PKI/server.key" "$PKI/client.key" "$PKI/ca.key" "$tls/"
  chown postgres:postgres "$tls/server.key" "$tls/server.crt"

  local su_pass scram_pass md5_pass unicode_pass
  su_pass=$(secret); scram_pass=$(secret); md5_pass=$(secret)
  # A password that SASLprep changes: a soft hyphen (mapped to nothing), a no-break space (mapped
  # to a space), ROMAN NUMERAL NINE and e with a combining acute (both changed by NFKC), and ß.
  unicode_pass="$(secret)$(printf '\302\255\302\240\342\205\250e\314\201\303\237')"
  printf '%s\n' "$su_pass" >"$pg/pwfile"; chown postgres: "$pg/pwfile"; chmod 600 "$pg/pwfile"
  runuser -u postgres -- "$pgbin/initdb" -D "$pg/data" -U postgres -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=scram-sha-256 --pwfile="$pg/pwfile" --no-sync >"$pg/initdb.log" 2>&1
  rm -f "$pg/pwfile"
  cat >"$pg/data/pg_hba.conf" <<HBA
local   all  all                          trust
host    all  ondrel_rejected  127.0.0.1/32  reject
hostssl all  ondrel_cert      127.0.0.1/32  cert
host    all  ondrel_md5       127.0.0.1/32  md5
host    all  all              127.0.0.1/32  scram-sha-256
HBA
  chown postgres: "$pg/data/pg_hba.conf"
  runuser -u postgres -- "$pgbin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$pg/sock -c fsync=off -c full_page_writes=off -c synchronous_commit=off -c max_connections=200 -c ssl=on -c ssl_cert_file=$tls/server.crt -c ssl_key_file=$tls/server.key -c ssl_ca_file=$tls/ca.crt" \
    start >/dev/null

  runuser -u postgres -- psql -X -q -v ON_ERROR_STOP=1 -h "$pg/sock" -p "$port" -U postgres -d postgres <<SQL
CREATE ROLE ondrel_scram LOGIN PASSWORD '$scram_pass';
SET password_encryption = 'md5';
CREATE ROLE ondrel_md5 LOGIN PASSWORD '$md5_pass';
RESET password_encryption;
CREATE ROLE ondrel_rejected LOGIN PASSWORD '$scram_pass';
CREATE ROLE ondrel_cert LOGIN;
CREATE ROLE ondrel_unicode LOGIN PASSWORD '$unicode_pass';
CREATE DATABASE $DB_NAME OWNER ondrel_scram;
GRANT ALL ON DATABASE $DB_NAME TO ondrel_md5, ondrel_cert;
\\c $DB_NAME
CREATE EXTENSION hypopg;
GRANT ALL ON SCHEMA public TO ondrel_md5, ondrel_cert;
SQL

  # Prove the set-up from a real client before any test relies on it.
  local conn="host=localhost port=$port dbname=$DB_NAME sslmode=verify-full sslrootcert=$tls/ca.crt"
  PGPASSWORD=$scram_pass psql -X -qAt -d "$conn user=ondrel_scram" -c "select 1" >/dev/null
  PGPASSWORD=$md5_pass psql -X -qAt -d "$conn user=ondrel_md5" -c "select 1" >/dev/null
  PGPASSWORD=$unicode_pass psql -X -qAt -d "$conn user=ondrel_unicode" -c "select 1" >/dev/null
  psql -X -qAt -d "$conn user=ondrel_cert sslcert=$tls/client.crt sslkey=$tls/client.key" -c "select 1" >/dev/null

  echo "postgres: pid $(head -1 "$pg/data/postmaster.pid"), 127.0.0.1:$port (TLS on)"
  cat >>"$ENV" <<VARS
export TEST_PG_HOST=127.0.0.1 TEST_PG_PORT=$port TEST_PG_DB=$DB_NAME TEST_PG_SOCKET_DIR=$pg/sock
export TEST_PG_USER=ondrel_scram TEST_PG_PASSWORD=$scram_pass
export TEST_PG_MD5_USER=ondrel_md5 TEST_PG_MD5_PASSWORD=$md5_pass
export TEST_PG_UNICODE_USER=ondrel_unicode TEST_PG_UNICODE_PASSWORD='$unicode_pass'
export TEST_PG_REJECT_USER=ondrel_rejected TEST_PG_CERT_USER=ondrel_cert TEST_PG_SUPERUSER=postgres
export TEST_PG_CA_FILE=$tls/ca.crt TEST_PG_SERVER_NAME=localhost
export TEST_PG_CLIENT_CERT=$tls/client.crt TEST_PG_CLIENT_KEY=$tls/client.key
VARS
}

# --------------------------------------------------------------------------------------- MariaDB
start_mariadb() {
  local port my="$BASE/my" user_pass ed_pass tls_pass x509_pass
  command -v mariadbd >/dev/null || [ -x /usr/sbin/mariadbd ] || { echo "test-servers: MariaDB is not installed" >&2; return 1; }
  port=$(free_port)
  user_pass=$(secret); ed_pass=$(secret); tls_pass=$(secret); x509_pass=$(secret)
  install -d -o mysql -g mysql -m 750 "$my" "$my/data" "$my/tmp" "$my/tls"
  make_pki
  install -o mysql -g mysql -m 644 "$PKI/ca.crt" "$PKI/server.crt" "$my/tls/"
  install -o mysql -g mysql -m 600 "$PKI/server.key" "$my/tls/"
  chmod 755 "$my"   # clients of any user must reach the socket
  runuser -u mysql -- /usr/bin/mariadb-install-db --no-defaults --datadir="$my/data" --user=mysql \
    --skip-test-db --skip-name-resolve --auth-root-authentication-method=socket >"$my/install-db.log" 2>&1
  # setpriv execs (no runuser parent left behind); setsid detaches it from this shell's session.
  setpriv --reuid=mysql --regid=mysql --init-groups -- setsid /usr/sbin/mariadbd --no-defaults \
    --datadir="$my/data" --tmpdir="$my/tmp" --socket="$my/mysqld.sock" \
    --pid-file="$my/mariadbd.pid" --log-error="$my/error.log" \
    --port="$port" --bind-address=127.0.0.1 --skip-name-resolve \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --performance-schema=ON --max-connections=200 --max-allowed-packet=64M \
    --innodb-buffer-pool-size=128M --innodb-flush-log-at-trx-commit=2 --sync-binlog=0 \
    --ssl-ca="$my/tls/ca.crt" --ssl-cert="$my/tls/server.crt" --ssl-key="$my/tls/server.key" \
    </dev/null >>"$my/stdout.log" 2>&1 &
  wait_for 60 test -S "$my/mysqld.sock" || { echo "mariadbd did not start:" >&2; tail -20 "$my/error.log" >&2; return 1; }
  wait_for 60 mariadb-admin --no-defaults --socket="$my/mysqld.sock" -uroot ping
  # root@localhost signs in through the unix socket, which works because this script runs as root.
  mariadb --no-defaults --socket="$my/mysqld.sock" -uroot <<SQL
CREATE DATABASE $DB_NAME CHARACTER SET utf8mb4;
CREATE USER 'ondrel'@'127.0.0.1' IDENTIFIED BY '$user_pass';
CREATE USER 'ondrel'@'localhost' IDENTIFIED BY '$user_pass';
GRANT ALL ON $DB_NAME.* TO 'ondrel'@'127.0.0.1';
GRANT ALL ON $DB_NAME.* TO 'ondrel'@'localhost';
GRANT PROCESS, SELECT ON *.* TO 'ondrel'@'127.0.0.1';
INSTALL SONAME 'auth_ed25519';
CREATE USER 'ondrel_ed'@'127.0.0.1' IDENTIFIED VIA ed25519 USING PASSWORD('$ed_pass');
GRANT ALL ON $DB_NAME.* TO 'ondrel_ed'@'127.0.0.1';
CREATE USER 'ondrel_tls'@'127.0.0.1' IDENTIFIED BY '$tls_pass' REQUIRE SSL;
GRANT ALL ON $DB_NAME.* TO 'ondrel_tls'@'127.0.0.1';
CREATE USER 'ondrel_x509'@'127.0.0.1' IDENTIFIED BY '$x509_pass' REQUIRE X509;
GRANT ALL ON $DB_NAME.* TO 'ondrel_x509'@'127.0.0.1';
SQL
  mariadb --no-defaults -h127.0.0.1 -P"$port" -uondrel -p"$user_pass" "$DB_NAME" \
    -e "select @@performance_schema" -N | grep -qx 1 || { echo "performance_schema is off" >&2; return 1; }
  # Each login method and TLS proved from the real client before any test relies on them.
  mariadb --no-defaults -h127.0.0.1 -P"$port" -uondrel_ed -p"$ed_pass" "$DB_NAME" -e "select 1" >/dev/null
  mariadb --no-defaults -hlocalhost --protocol=tcp -P"$port" -uondrel_tls -p"$tls_pass" --ssl-ca="$PKI/ca.crt" \
    --ssl-verify-server-cert "$DB_NAME" -N -e "show session status like 'Ssl_version'" | grep -q TLS
  mariadb --no-defaults -h127.0.0.1 -P"$port" -uondrel_x509 -p"$x509_pass" --ssl-ca="$PKI/ca.crt" \
    --ssl-cert="$PKI/client.crt" --ssl-key="$PKI/client.key" "$DB_NAME" -e "select 1" >/dev/null
  echo "mariadb: pid $(cat "$my/mariadbd.pid"), 127.0.0.1:$port (TLS on)"
  cat >>"$ENV" <<VARS
export TEST_MY_HOST=127.0.0.1 TEST_MY_PORT=$port TEST_MY_SOCKET=$my/mysqld.sock
export TEST_MY_USER=ondrel TEST_MY_PASSWORD=$user_pass TEST_MY_DB=$DB_NAME
export TEST_MY_ED25519_USER=ondrel_ed TEST_MY_ED25519_PASSWORD=$ed_pass
export TEST_MY_TLS_USER=ondrel_tls TEST_MY_TLS_PASSWORD=$tls_pass
export TEST_MY_X509_USER=ondrel_x509 TEST_MY_X509_PASSWORD=$x509_pass
export TEST_MY_CA_FILE=$PKI/ca.crt TEST_MY_SERVER_NAME=localhost
export TEST_MY_CLIENT_CERT=$PKI/client.crt TEST_MY_CLIENT_KEY=$PKI/client.key
VARS
}

# A failed start stops whatever did start.
trap 'rc=$?; if [ $rc -ne 0 ]; then TEST_SERVERS_DIR="$BASE" "$here/stop.sh" >/dev/null 2>&1 || true; fi' EXIT
has pg && start_postgres
has mariadb && start_mariadb
echo "export TEST_SERVERS_DIR=$BASE" >>"$ENV"
echo "$ENV"
