# Sourced by the scripts that write a Zorbenu.ini.
# The stored form of a terminal password in Zorbenu.ini: the UTF-16LE text encrypted with
# AES-192 in CFB-8 mode under the product's fixed key, Base64 encoded.
stored_password() {
  local key iv
  key="$(printf '%s' "BluePikeHarbour" | iconv -f UTF-8 -t UTF-16LE | openssl dgst -sha1 -binary |
    od -An -v -tx1 | tr -d ' \n')00000000"
  iv="$(head -c 16 /dev/zero | openssl enc -aes-192-ecb -nopad -K "$key" | od -An -v -tx1 | tr -d ' \n')"
  printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | openssl enc -aes-192-cfb8 -K "$key" -iv "$iv" |
    base64 -w0
}
